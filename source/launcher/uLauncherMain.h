#pragma once
// The launcher program: one instance, the command line, a single switch or an update run.

int LauncherMain(int argc, char** argv);
