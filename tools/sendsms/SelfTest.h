#pragma once
// sendsms --selftest: the library beside this program, driven through every
// scenario of a gateway simulator run inside sendsms on loopback, from a temporary
// folder of its own; each outcome checked exactly, the results printed and written
// to a file the user can send to the developers.
namespace sendsms {

// 0 when every row passed, 1 otherwise, 3 when the library cannot be loaded.
int RunSelfTest();

}  // namespace sendsms
