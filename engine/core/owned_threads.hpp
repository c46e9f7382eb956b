#pragma once
// The owner of every thread the program starts for background work. Each thread is joinable and
// registered here with a way to ask it to stop, so that the program can stop its work and wait
// for it before it tears itself down: no thread of ours outlives main.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace vessik::OwnedThreads {

/// Starts body on a new thread. name says what the work is (the line about work that would not
/// end names it); stop, when given, asks body to end soon: it must not block, may run on any
/// thread, at most once, and possibly after body has ended. Once stopAll has begun, a new thread
/// is asked to stop as it starts. An exception leaving body is logged and ends only that thread.
/// Throws std::system_error when the system refuses a thread.
void start(std::string name, std::function<void()> body, std::function<void()> stop = {});

/// As start, but when the system refuses a thread body runs on the caller's thread instead, before
/// this returns (a line says so; an exception leaving body is logged as on a thread of its own):
/// for work that must be done whatever it costs the caller. False when body ran here.
bool startOrRunHere(std::string name, std::function<void()> body, std::function<void()> stop = {});

/// Asks every thread to stop and waits until each has ended or budget has passed, counting
/// threads started meanwhile; returns the names of the threads still running (left unjoined, for
/// a process about to end without its exit handlers). The calling thread, when it is one of
/// ours, is neither stopped nor waited for. From then on every new thread is asked to stop.
std::vector<std::string> stopAll(std::chrono::milliseconds budget);

/// Waits, without asking anything to stop, until every thread but the caller's has ended.
void waitAll();

/// The number of threads that have not ended yet.
int live();

/// True on one of our threads once it has been asked to stop: long loops check it between files.
/// False on any other thread.
bool stopAsked();

/// True on one of our threads: one that can be asked to stop.
bool onOwnedThread();

}  // namespace vessik::OwnedThreads
