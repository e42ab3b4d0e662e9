#pragma once
// What the start-up benchmarks share: a private sandbox for the programs they start, the
// hand-over probe, medians and the machine's load.

#include <filesystem>
#include <string>
#include <vector>

// Points HOME, the XDG folders and the hives at folders below root, for every program started.
void SetUpStartSandbox(const std::filesystem::path& root);

// Whether a main window answers on the hand-over channel.
bool MainWindowAnswers();

double Median(std::vector<double> values);

// The one, five and fifteen minute load averages.
std::string LoadAverage();
