// Requests a second and 99th-percentile latency of POST /agent/work ("info", relayed to a fake
// product server on loopback), beside a bare cpp-httplib relay doing the same round trip without
// checks or cryptography. The two take turns for several rounds, so that a change in the load of a
// shared machine meets both; prints the medians and the median of each round's ratios.
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <iomanip>
#include <iostream>
#include <thread>

#include "agent_process.h"
#include "fake_product_server.h"
#include "test_crypto.h"

namespace {

using namespace agenttest;
using Clock = std::chrono::steady_clock;

// Head and tail must be the same in the product server, the agent's configuration and callerBody,
// since all three work from one set of keys.
const std::string kHead = "bench-key-head-21char";
const std::string kTail = "zz";
const std::string kAppId = "APP-1";
const std::string kNonce = "bench-nonce";
constexpr int kClients = 4;
constexpr int kRequestsPerClient = 500;
constexpr int kWarmUp = 50;
constexpr int kRounds = 5;

struct Measurement {
    double requestsPerSecond = 0;
    double p99Milliseconds = 0;
    // Requests without a usable reply. They still count in the rate and the latencies, so main
    // turns a nonzero sum into a failing exit code.
    int failures = 0;
};

// Like a browser: one kept-alive connection per client, small writes sent at once.
void browserLike(httplib::Client& client) {
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
}

// Loads one port with kClients threads, each sending its next request only when the last has
// ended: 4 x 500 = 2000 timed samples. The latencies of all threads are pooled, so the percentile
// describes the whole load and not one client.
Measurement measure(int port, const std::string& path, const std::string& body) {
    auto once = [&](httplib::Client& client) {
        const auto result = client.Post(path.c_str(), body, "application/json");
        if (!result || result->status != 200) {
            return false;
        }
        // With exceptions off, a body that is not JSON parses to a discarded value, which is no
        // object. A missing Error yields the non-empty default, so only an Error that is present
        // and empty counts as success.
        const auto reply = nlohmann::json::parse(result->body, nullptr, false);
        return reply.is_object() && reply.value("Error", "<none>").empty();
    };
    {
        // The warm-up has its own connection, closed at the end of this block before the clock
        // starts, and its results are dropped.
        httplib::Client warm("127.0.0.1", port);
        browserLike(warm);
        for (int index = 0; index < kWarmUp; ++index) {
            once(warm);
        }
    }
    // Sized before the threads start: each thread writes only to its own index and the outer
    // vectors never grow, so no lock is needed.
    std::vector<std::vector<double>> latencies(kClients);
    std::vector<int> failures(kClients, 0);
    const auto start = Clock::now();
    std::vector<std::thread> clients;
    for (int client = 0; client < kClients; ++client) {
        // client is copied because the loop changes it while the threads run.
        clients.emplace_back([&, client] {
            httplib::Client connection("127.0.0.1", port);
            browserLike(connection);
            for (int index = 0; index < kRequestsPerClient; ++index) {
                const auto before = Clock::now();
                if (!once(connection)) {
                    ++failures[client];
                }
                latencies[client].push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - before).count());
            }
        });
    }
    for (auto& client : clients) {
        client.join();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    for (const auto& list : latencies) {
        all.insert(all.end(), list.begin(), list.end());
    }
    std::sort(all.begin(), all.end());
    Measurement result;
    result.requestsPerSecond = static_cast<double>(all.size()) / seconds;
    // 2000 samples give index 1980, with 19 samples above it. The index stays below the size for
    // any non-empty list.
    result.p99Milliseconds = all[all.size() * 99 / 100];
    for (int count : failures) {
        result.failures += count;
    }
    return result;
}

// Both ports get this same body. The claims carry the nonce the keys were derived with, and the
// command is made into a token before it is encrypted. main builds the body once for all rounds,
// so the one-hour expiry has to outlast the run.
std::string callerBody(const std::string& serverUrl) {
    const TestKeys keys = testKeysFor(kHead, kAppId, kTail, kNonce);
    const nlohmann::json claims = {{"AppID", kAppId},          {"ServerURL", serverUrl},
                                   {"AppInstallName", "demo"}, {"AppExeName", "nemrix"},
                                   {"Nonce", kNonce},          {"exp", std::time(nullptr) + 3600}};
    return nlohmann::json{
        {"AppID", kAppId},
        {"Token", makeJwt(keys.tokenKey, claims)},
        {"Info", encryptForTest(keys, makeJwt(keys.tokenKey, {{"Command", "info"}}))}}
        .dump();
}

// Works on a copy, so the caller's round order survives the sort. Five values give index 2, an
// even count gives the upper of the middle two, and an empty list is not allowed.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Each field's median over the rounds; failures are summed.
Measurement medianOf(const std::vector<Measurement>& rounds) {
    // The two medians are taken separately, so the reported rate and latency may come from
    // different rounds.
    std::vector<double> rates, tails;
    Measurement result;
    for (const auto& m : rounds) {
        rates.push_back(m.requestsPerSecond);
        tails.push_back(m.p99Milliseconds);
        result.failures += m.failures;
    }
    result.requestsPerSecond = median(rates);
    result.p99Milliseconds = median(tails);
    return result;
}

void print(const char* name, const Measurement& m) {
    std::cout << std::left << std::setw(14) << name << std::right << std::fixed
              << std::setprecision(0) << std::setw(10) << m.requestsPerSecond << " req/s"
              << std::setprecision(2) << std::setw(10) << m.p99Milliseconds << " ms p99"
              << "   failures " << m.failures << "\n";
}

}  // namespace

int main() {
    FakeProductServer product(kHead, kTail);
    product.script([](const Relayed& request) {
        return Answer{200, FakeProductServer::signedAnswer(request, answerClaims("info"))};
    });

    TempDir folder;
    std::filesystem::create_directories(folder.path() / "nemrixServiceAgent");
    writeFile(folder.path() / "nemrixServiceAgent" / "agent.conf",
              "KeyHead=" + kHead + "\nKeyTail=" + kTail + "\n");
    const int agentPort = freeLoopbackPort();
    AgentProcess agent(folder.path(), folder.path() / "HKLM.db",
                       {"-port", std::to_string(agentPort)});
    if (!agent.waitUntilServing(agentPort)) {
        std::cerr << "agent did not start: " << agent.stderrText();
        return 1;
    }

    // The baseline: receive, forward the body, hand the answer back.
    httplib::Server bare;
    bare.set_tcp_nodelay(true);
    const std::string productPath = "/relay";
    const int productPort = std::stoi(product.url().substr(product.url().rfind(':') + 1));
    bare.Post("/agent/work", [&](const httplib::Request& request, httplib::Response& response) {
        httplib::Client upstream("127.0.0.1", productPort);
        const auto answer =
            upstream.Post(productPath.c_str(), request.body, "application/json; charset=UTF-8");
        // A failed upstream call becomes an empty body with status 200. once still counts it as a
        // failure, because empty text is not JSON.
        response.set_content(answer ? answer->body : "", "application/json");
    });
    // Binding first gives the port and a listening socket before the thread runs, so an early
    // connection waits in the queue.
    const int barePort = bare.bind_to_any_port("127.0.0.1");
    std::thread bareThread([&] { bare.listen_after_bind(); });

    const std::string body = callerBody(product.url());
    std::vector<Measurement> relays, works;
    std::vector<double> throughputRatios, latencyRatios;
    for (int round = 0; round < kRounds; ++round) {
        // Who goes first alternates, so that neither always meets the machine first.
        if (round % 2 == 0) {
            relays.push_back(measure(barePort, "/agent/work", body));
            works.push_back(measure(agentPort, "/agent/work", body));
        } else {
            works.push_back(measure(agentPort, "/agent/work", body));
            relays.push_back(measure(barePort, "/agent/work", body));
        }
        // Divides two figures of the same round, measured back to back. The median of these ratios
        // can differ from the ratio of the printed medians.
        throughputRatios.push_back(works.back().requestsPerSecond /
                                   relays.back().requestsPerSecond);
        latencyRatios.push_back(works.back().p99Milliseconds / relays.back().p99Milliseconds);
    }
    // stop makes listen_after_bind return; without it the join would not end.
    bare.stop();
    bareThread.join();

    const Measurement work = medianOf(works);
    const Measurement relay = medianOf(relays);
    std::cout << kClients << " clients x " << kRequestsPerClient << " requests, median of "
              << kRounds << " rounds taken in turn\n";
    print("agent", work);
    print("bare relay", relay);
    // std::fixed from print is still set on the stream, so precision 2 means two decimals here,
    // not two significant digits.
    std::cout << std::setprecision(2) << "throughput ratio agent/bare: " << median(throughputRatios)
              << "\n"
              << "p99 latency ratio agent/bare: " << median(latencyRatios) << "\n";
    return work.failures == 0 && relay.failures == 0 ? 0 : 1;
}
