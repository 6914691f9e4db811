#pragma once

// Runs the program: the application object, the engine's start-up and the
// event loop. Returns the process exit code.
int RunKestrome(int argc, char** argv);
