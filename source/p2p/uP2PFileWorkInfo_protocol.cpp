// The steps of a transfer: headers, answers, sending and receiving file data.

#include "P2PFileLocalPath.h"
#include "P2PLog.h"
#include "P2PPause.h"
#include "uCommon_files.h"
#include "uP2PFileTexts.h"
#include "uP2PFileWorkInfo.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "FileIo.h"

namespace fs = std::filesystem;

namespace {

const char* BoolText(bool value) {
    return value ? "True" : "False";
}

// The checksum travels as decimal text, so both sides compare it as a string with the Crc of an
// offer or a header.
std::string CheckSumText(const fs::path& path) {
    return std::to_string(TCommonClass::GetCheckSum(path));
}

// Sets a flag for the life of a scope, so that an error clears it too.
class TFlagScope {
public:
    explicit TFlagScope(std::atomic<bool>& flag) : FFlag(flag) { FFlag = true; }
    ~TFlagScope() { FFlag = false; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    std::atomic<bool>& FFlag;
};

// Sets the file to exactly position bytes and leaves the descriptor at its end. If the CALL asked
// to go on from 1000 and the file has since grown to 1200, the last 200 bytes are cut off before
// new data is written.
platform::UniqueFd OpenForAppend(const fs::path& path, std::int64_t position) {
    platform::UniqueFd fd = platform::files::openForWriting(path);
    // Data goes on at the offset the sender resumes from, whatever was added since the CALL.
    if (!fd || !platform::files::resizeAndSeekEnd(fd.get(), position)) {
        throw std::runtime_error("cannot open " + path.string() +
                                 " to resume: " + std::strerror(errno));
    }
    return fd;
}

// Picks a free name and creates it in one exclusive step. EEXIST means the name was taken in
// between, so the loop asks for another; a different error would not go away with a new name and
// throws at once. On success created holds the name really used.
platform::UniqueFd CreateUnique(const fs::path& path, fs::path& created) {
    // Another writer may take the free name first; a few tries, never an endless race.
    for (int attempt = 0; attempt < 16; ++attempt) {
        created = TCommonClass::GetUniqueFileName(path);
        if (created.empty()) {
            break;
        }
        platform::UniqueFd fd = platform::files::createNew(created);
        if (fd) {
            return fd;
        }
        if (errno != EEXIST) {
            throw std::runtime_error("cannot create " + created.string() + ": " +
                                     std::strerror(errno));
        }
    }
    throw std::runtime_error("no free file name beside " + path.string());
}

bool IsCommandOf(const std::string& command, std::initializer_list<const char*> commands) {
    for (const char* known : commands) {
        if (command == known) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool TP2PFileWorkInfo::CheckValidState() const {
    const auto connection = Connection();
    return connection && connection->IsConnected();
}

// For a receiver this does more than build a header: FillCall also records which entry and offset
// were asked for, and an offer without entries opens with END. Repeated connect attempts ask for
// the same entry, since FWorkIndex does not move here.
TP2PFileHeader TP2PFileWorkInfo::OpeningHeader() {
    const TP2PFileHeader first{};
    return MakeHeader(FIsSendRole ? P2PFileCommand::Ready : P2PFileCommand::Call, first);
}

TP2PFileHeader TP2PFileWorkInfo::ReadHeader(IP2PByteStream& connection, int timeoutMs) const {
    TP2PFileHeader::Bytes bytes;
    connection.ReadExact(bytes.data(), bytes.size(), timeoutMs);
    return TP2PFileHeader::Decode(bytes);
}

void TP2PFileWorkInfo::WriteHeaderTo(IP2PByteStream& connection, const TP2PFileHeader& header) {
    const TP2PFileHeader::Bytes bytes = header.Encode();
    connection.WriteAll(bytes.data(), bytes.size());
}

// One turn of the conversation: read a header, answer it, report it. Sending or receiving a file's
// data is part of the answer, so a single call may last as long as a whole file. Errors end here
// as a log line and false, with FIsSuccess left unset, and ActionEnd then reports the failure with
// FErrorTextId.
bool TP2PFileWorkInfo::DoWork(const TP2PFileHeader* given) {
    const std::shared_ptr<IP2PByteStream> connection = Connection();
    if (!connection || !connection->IsConnected()) {
        // Not connected is the end of the transfer, never a reason to try again.
        P2PLog(LogPrefix() + "DoWork GetValidState False : 1");
        return false;
    }
    if (!FIsSendRole && TargetFolder().empty()) {
        // No folder yet: the user has not accepted, and nothing moves before that.
        P2PLog(LogPrefix() + "DoWork : not accepted, no target folder");
        return false;
    }
    std::string received, lastSent;
    try {
        TP2PFileHeader header;
        if (given) {
            header = *given;
        } else {
            // The exchange lets the opening header out once per job. Direct and listener
            // connections have the flag set already, so in practice this serves the relay.
            if (!FIsStarted.exchange(true)) {
                const TP2PFileHeader opening = OpeningHeader();
                WriteHeaderTo(*connection, opening);
                lastSent = opening.Command;
            }
            header = ReadHeader(*connection, -1);
        }
        received = header.Command;
        const std::string answered = Answer(*connection, header);
        // An empty answer means nothing was sent, and lastSent then keeps the command of an
        // opening header written above.
        if (!answered.empty()) {
            lastSent = answered;
        }
        // Posted after the answer is complete, so for a SEND the window sees the file's begin and
        // end events before OnHeader.
        Notify([header](IP2PFileWorkEvents& events, const TP2PFileWorkPtr& job) {
            events.OnHeader(job, header);
        });
        // The receiver finishes when it has written END and the sender when it has read it, so
        // each side reaches success through its own half of this test.
        if (received == P2PFileCommand::End || lastSent == P2PFileCommand::End) {
            FIsSuccess = true;
            return false;
        }
        return true;
    } catch (const std::exception& error) {
        P2PLog(LogPrefix() + "DoWork Error : " + BoolText(FIsSendRole) + " : " +
               std::to_string(FIsRelay ? 1 : 0) + " : " + received + " : " + lastSent + " : " +
               error.what());
        return false;
    }
}

std::string TP2PFileWorkInfo::Answer(IP2PByteStream& connection, const TP2PFileHeader& received) {
    const std::string& command = received.Command;
    // A command outside the protocol is passed over without an answer, and the transfer goes on
    // with the next header.
    if (!IsCommandOf(command, {P2PFileCommand::Ready, P2PFileCommand::Call, P2PFileCommand::Send,
                               P2PFileCommand::No, P2PFileCommand::End})) {
        return {};
    }
    // A sender answers CALL and END only, a receiver READY, SEND and NO: a peer must not make a
    // receiving job send files, nor a sending job write them.
    const bool forSender = IsCommandOf(command, {P2PFileCommand::Call, P2PFileCommand::End});
    // A sending job that gets SEND has forSender false against FIsSendRole true, and the throw
    // ends the transfer.
    if (forSender != FIsSendRole) {
        throw std::runtime_error("unexpected " + command + " for this side");
    }
    if (command == P2PFileCommand::Call) {
        return SendCommandHeader(connection, P2PFileCommand::Send, received);
    }
    if (command == P2PFileCommand::Send) {
        ReceiveEntry(connection, received);
    }
    // The index moves on after ReceiveEntry has returned, so a failed entry is not counted as
    // done. READY leaves it alone: with two entries, READY leads to CALL 0, the first SEND to CALL
    // 1, and the second SEND to index 2, which becomes END.
    if (command == P2PFileCommand::Send || command == P2PFileCommand::No) {
        ++FWorkIndex;
    }
    if (command == P2PFileCommand::End) {
        return {};
    }
    return SendCommandHeader(connection, P2PFileCommand::Call, received);
}

// Returns the command that was really written, which may differ from the one asked for; DoWork
// depends on this to notice that a CALL turned into END.
std::string TP2PFileWorkInfo::SendCommandHeader(IP2PByteStream& connection,
                                                const std::string& command,
                                                const TP2PFileHeader& answered) {
    const TP2PFileHeader header = MakeHeader(command, answered);
    WriteHeaderTo(connection, header);
    // Data follows a SEND for a file. A folder is complete with its header, and a SEND that became
    // NO must have no bytes behind it, or the peer would read them as the next header.
    if (header.Command == P2PFileCommand::Send && header.FileType == "F") {
        P2PPause(StepPauseMs());
        WriteFileData(connection, header);
    }
    return header.Command;
}

TP2PFileHeader TP2PFileWorkInfo::MakeHeader(const std::string& command,
                                            const TP2PFileHeader& answered) {
    TP2PFileHeader header;
    header.WorkId = FWorkId;
    header.FromUid = FSettings.UserUUID;
    header.ToUid = FPeerUid;
    header.Command = command;
    // NO keeps the index of the CALL it answers, while FillCall puts the receiver's own index
    // here.
    header.FileIndex = answered.FileIndex;
    if (command == P2PFileCommand::Call) {
        FillCall(header);
    } else if (command == P2PFileCommand::Send) {
        FillSend(header, answered);
    }
    return header;
}

// Asks for the entry at FWorkIndex. The index and position are kept because ReceiveEntry and
// ReceiveFile hold the peer's SEND against them.
void TP2PFileWorkInfo::FillCall(TP2PFileHeader& header) {
    const std::int64_t index = FWorkIndex;
    if (IsEndOverFile(index)) {
        header.Command = P2PFileCommand::End;
        return;
    }
    const TP2PFileDataDetailInfoFile& entry = FDetailInfoFileArr[static_cast<std::size_t>(index)];
    header.FileIndex = index;
    header.Position = ResumePositionFor(entry);
    FCalledPosition = header.Position;
    FCalledIndex = index;
    header.FileSize = entry.Size;
    header.Crc = entry.Crc;
    header.FileType = entry.Type;
}

// Tells how many bytes of the entry are already on disk, where 0 asks for the whole file. With
// 1000 bytes offered, a local file of 400 gives 400. One of 1000 gives 1000 if the checksum
// matches and 0 if not. One of 1200 gives 1200, which the sender can't match to its 1000 bytes, so
// it sends from 0.
std::int64_t TP2PFileWorkInfo::ResumePositionFor(const TP2PFileDataDetailInfoFile& entry) const {
    if (!FIsResume) {
        return 0;
    }
    const fs::path target = TargetFolder();
    const auto local =
        target.empty() ? std::nullopt : P2PFileLocalPathFor(target, entry.DirPath, entry.Name);
    std::error_code error;
    // The error code keeps a missing or unreadable file from throwing; the entry is then fetched
    // from the start.
    if (!local || !fs::is_regular_file(local->File, error)) {
        return 0;
    }
    const auto size = static_cast<std::int64_t>(fs::file_size(local->File, error));
    if (error) {
        return 0;
    }
    // A whole file of the offered size is only ours if its checksum matches too; otherwise
    // the sender would answer NO and another document would pass for the offered one.
    if (size == entry.Size && CheckSumText(local->File) != entry.Crc) {
        return 0;
    }
    return size;
}

// Answers from the file as it is on disk now, not as it was offered, so a changed file goes out
// with its new size and checksum.
void TP2PFileWorkInfo::FillSend(TP2PFileHeader& header, const TP2PFileHeader& call) {
    const std::int64_t index = call.FileIndex;
    if (!IsValidFile(index)) {
        // Even a refused index is stored, so the sender's FWorkIndex follows what the receiver
        // asks for. NO makes the receiver step to its next entry, so one missing file does not end
        // the transfer.
        FWorkIndex = index;
        header.Command = P2PFileCommand::No;
        return;
    }
    FWorkIndex = index;
    const TP2PFileDataDetailInfoFile& entry = FDetailInfoFileArr[static_cast<std::size_t>(index)];
    std::int64_t size = 0;
    std::string crc = "0";
    if (entry.Type != "D") {
        // This form of file_size throws on an error, so a file that vanishes after IsValidFile
        // ends the step through DoWork's catch.
        size = static_cast<std::int64_t>(fs::file_size(entry.Name));
        crc = CheckSumText(entry.Name);
    }
    std::int64_t position = 0;
    // A resume needs the receiver's size and checksum to equal those of the present file;
    // otherwise old and new content would be joined. A CALL at 400 for an unchanged file of 1000
    // bytes yields position 400 and 600 bytes to send. A CALL at 1000 means the receiver has it
    // all and gets NO.
    if (call.Position > 0 && size >= call.Position && call.FileSize == size && call.Crc == crc) {
        if (call.Position == size) {
            header.Command = P2PFileCommand::No;
            return;
        }
        position = call.Position;
    }
    header.Position = position;
    header.FileSize = size;
    header.Crc = crc;
    header.FileType = entry.Type;
}

// The index can come straight from the peer's header, so negative values are caught here, before a
// cast to size_t would turn them into huge ones.
bool TP2PFileWorkInfo::IsEndOverFile(std::int64_t index) const {
    return index < 0 || index >= static_cast<std::int64_t>(FDetailInfoFileArr.size());
}

// The path must still be of the offered kind. A folder since replaced by a file of the same name
// counts as invalid, and so does a path that can't be examined.
bool TP2PFileWorkInfo::IsValidFile(std::int64_t index) const {
    if (IsEndOverFile(index)) {
        return false;
    }
    const TP2PFileDataDetailInfoFile& entry = FDetailInfoFileArr[static_cast<std::size_t>(index)];
    std::error_code error;
    return entry.Type == "D" ? fs::is_directory(entry.Name, error)
                             : fs::is_regular_file(entry.Name, error);
}

TP2PSegmentProgress TP2PFileWorkInfo::MakeProgress(bool sending) {
    // Begin and Work are separate callbacks that need the same start time, so they share it
    // through a pointer. They hold the job as a plain this and therefore must not outlive the
    // transfer call they are passed to.
    auto started = std::make_shared<std::chrono::steady_clock::time_point>();
    TP2PSegmentProgress progress;
    progress.Begin = [this, started](std::int64_t length) {
        *started = std::chrono::steady_clock::now();
        // The index is read now, on the transfer's thread; by the time the window's thread runs
        // the hook, FWorkIndex may belong to the next entry.
        Notify([length, index = FWorkIndex.load()](IP2PFileWorkEvents& events,
                                                   const TP2PFileWorkPtr& job) {
            events.OnWorkBegin(job, length, index);
        });
    };
    progress.Work = [this, started, sending](std::int64_t bytesSoFar) {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - *started;
        // No measurable time has passed, so there is no speed to divide out, and this report is
        // left out.
        if (elapsed.count() <= 0) {
            return;
        }
        // Bytes per second, rounded to the nearest whole number: 1000 bytes in 0.3 seconds give
        // 3333.
        const auto speed = static_cast<std::int64_t>(bytesSoFar / elapsed.count() + 0.5);
        Notify([bytesSoFar, speed](IP2PFileWorkEvents& events, const TP2PFileWorkPtr& job) {
            events.OnWork(job, bytesSoFar, speed);
        });
        if (sending) {
            P2PPause(FSettings.Pacing.NotifyPauseMs);
        }
    };
    progress.End = [this] {
        Notify(
            [](IP2PFileWorkEvents& events, const TP2PFileWorkPtr& job) { events.OnWorkEnd(job); });
    };
    return progress;
}

// The SEND header is already on its way when this runs, so an error can't be turned into NO any
// more. The exception ends the transfer, because the peer is waiting for the announced bytes.
void TP2PFileWorkInfo::WriteFileData(IP2PByteStream& connection, const TP2PFileHeader& send) {
    const TP2PFileDataDetailInfoFile& entry =
        FDetailInfoFileArr[static_cast<std::size_t>(send.FileIndex)];
    platform::UniqueFd file = platform::files::openForReading(entry.Name);
    if (!file) {
        throw std::runtime_error("cannot open " + entry.Name + ": " + std::strerror(errno));
    }
    TFlagScope sending(FIsSending);
    NotifyFile(true, "S", entry.Name, send.FileSize, send.Position, send.FileSize);
    const TP2PChunkPacing pacing =
        FIsRelay
            ? TP2PChunkPacing{FSettings.Pacing.ChunkSizeRelay, FSettings.Pacing.PauseRelayMs}
            : TP2PChunkPacing{FSettings.Pacing.ChunkSizeDirect, FSettings.Pacing.PauseDirectMs};
    // Exactly the announced bytes: a file that grows meanwhile must not desync the stream.
    P2PWriteSegments(connection, file.get(), send.Position, send.FileSize - send.Position,
                     FSettings.MaxSegmentLength, pacing, MakeProgress(true));
    // Reached when all segments were written. After an error the window gets the begin event
    // without this one, and learns the outcome from OnActionEnd.
    NotifyFile(true, "E", entry.Name, send.FileSize, send.FileSize, send.FileSize);
}

// Checks a SEND against the offer, the last CALL and the available room before any file data is
// read. Refuse is for reasons the peer is to be told; the other throws end the step with a log
// entry. Names and folders come from the accepted offer, not from the header.
void TP2PFileWorkInfo::ReceiveEntry(IP2PByteStream& connection, const TP2PFileHeader& send) {
    if (IsEndOverFile(send.FileIndex)) {
        throw std::runtime_error("SEND for entry " + std::to_string(send.FileIndex) +
                                 ", which was not offered");
    }
    // Once entry 0 has arrived and entry 1 is called, a second SEND for entry 0 stops here instead
    // of writing the file again.
    if (send.FileIndex != FCalledIndex) {
        throw std::runtime_error("SEND for entry " + std::to_string(send.FileIndex) + ", entry " +
                                 std::to_string(FCalledIndex) + " was called");
    }
    const TP2PFileDataDetailInfoFile& entry =
        FDetailInfoFileArr[static_cast<std::size_t>(send.FileIndex)];
    const fs::path target = TargetFolder();
    if (target.empty()) {
        throw std::runtime_error("no target folder: the offer was not accepted");
    }
    const auto local = P2PFileLocalPathFor(target, entry.DirPath, entry.Name);
    // No path comes back when the offered names can't be turned into one below the target folder;
    // the transfer then ends and the entry is not skipped.
    if (!local) {
        throw std::runtime_error("entry " + std::to_string(send.FileIndex) +
                                 " has no usable name: \"" + entry.DirPath + "\", \"" + entry.Name +
                                 "\"");
    }
    // Made before the room is checked, because fs::space needs a path that exists.
    fs::create_directories(local->Folder);
    // A folder has no data behind its header, so the size checks don't apply and the next CALL can
    // follow at once.
    if (send.FileType == "D") {
        fs::create_directories(local->File);
        return;
    }
    // Comes before the limits because they build on it: with both values non-negative and Position
    // no greater than FileSize, the difference below can't be negative and its cast to unsigned
    // keeps its value.
    if (send.FileSize < 0 || send.Position < 0 || send.Position > send.FileSize) {
        throw std::runtime_error("SEND of entry " + std::to_string(send.FileIndex) + " announces " +
                                 std::to_string(send.FileSize) + " bytes from " +
                                 std::to_string(send.Position));
    }
    // The sender's file may have changed since the offer (it then sends from 0 with its new
    // size); what it may send is bound by the size the user accepted, the service's limit and
    // the room on the disk.
    const std::string sent = "SEND of entry " + std::to_string(send.FileIndex);
    // A file that shrank since the offer passes, one that grew does not. The offered size is
    // handed on as the limit for the refusal text.
    if (send.FileSize > entry.Size) {
        Refuse(P2PFileText::SizeOverLimit, entry.Size,
               sent + " announces " + std::to_string(send.FileSize) + " bytes, " +
                   std::to_string(entry.Size) + " were offered");
    }
    // A MaxFileSize of zero or less means no limit.
    if (FSettings.MaxFileSize > 0 && send.FileSize > FSettings.MaxFileSize) {
        Refuse(P2PFileText::SizeOverLimit, FSettings.MaxFileSize,
               sent + " announces " + std::to_string(send.FileSize) + " bytes, the limit is " +
                   std::to_string(FSettings.MaxFileSize));
    }
    std::error_code spaceError;
    const auto space = fs::space(local->Folder, spaceError);
    // What counts is what is still to come: resuming 1000 bytes at 400 needs room for 600. If the
    // file system can't tell its free space, the transfer goes ahead and a full disk shows up
    // while writing.
    if (!spaceError &&
        static_cast<std::uintmax_t>(send.FileSize - send.Position) > space.available) {
        Refuse(P2PFileText::NoDiskSpace, 0,
               sent + " brings " + std::to_string(send.FileSize - send.Position) + " bytes, " +
                   local->Folder.string() + " has room for " + std::to_string(space.available));
    }
    ReceiveFile(connection, send, local->File);
}

// The reason is stored before the throw because DoWork's catch merely logs it. FIsRefusedHere then
// keeps ConnectionEnded from replacing the text with ConnectionLost when the connection closes.
void TP2PFileWorkInfo::Refuse(int textId, std::int64_t limit, const std::string& detail) {
    FErrorTextId = textId;
    FErrorLimit = limit;
    FIsRefusedHere = true;
    throw std::runtime_error("refused: " + detail);
}

// Continues the file at path when the SEND starts beyond 0, and otherwise writes to a newly
// created one, leaving an existing file of that name untouched.
void TP2PFileWorkInfo::ReceiveFile(IP2PByteStream& connection, const TP2PFileHeader& send,
                                   const fs::path& path) {
    std::error_code error;
    const std::int64_t local = fs::is_regular_file(path, error)
                                   ? static_cast<std::int64_t>(fs::file_size(path, error))
                                   : 0;
    // Only the offset this side asked for continues a file; anything else would overwrite it.
    const bool append = send.Position > 0;
    // After a CALL at 400 for a file of 1000 bytes, the SEND must start at 400 and the local file
    // must hold 400 to 1000 bytes. If it has shrunk to 300, going on at 400 would leave a gap of
    // 100 bytes; if it holds more than 1000, it is no beginning of the offered file.
    if (append && (!FIsResume || send.Position != FCalledPosition || send.Position > local ||
                   local > send.FileSize)) {
        throw std::runtime_error("refused to resume " + path.string() + " at " +
                                 std::to_string(send.Position) + ": the CALL asked for " +
                                 std::to_string(FCalledPosition) + ", the file holds " +
                                 std::to_string(local) + " bytes");
    }
    fs::path written = path;
    platform::UniqueFd file =
        append ? OpenForAppend(path, send.Position) : CreateUnique(path, written);
    const std::string name = path.filename().string();
    TFlagScope receiving(FIsReceiving);
    // Reported once the file is open, so a file that can't be created or resumed raises no begin
    // event.
    NotifyFile(false, "S", name, send.FileSize, send.Position, send.FileSize);
    const int waitMs =
        FIsRelay ? FSettings.Pacing.ReceiveWaitRelayMs : FSettings.Pacing.ReceiveWaitDirectMs;
    std::int64_t received = 0;
    // Reads exactly the announced remainder, so the next bytes on the connection are a header
    // again.
    P2PReadSegments(
        connection, file.get(), send.FileSize - send.Position, [waitMs] { P2PPause(waitMs); },
        MakeProgress(false), received);
    // The stream size tells how far the file now reaches: a resume at 400 that brought 600 bytes
    // reports 1000.
    NotifyFile(false, "E", name, send.FileSize, send.Position, send.Position + received);
}
