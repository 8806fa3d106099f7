#pragma once
// Starting the layer's threads. The system may have none to give (a limit on
// processes or on address space): std::thread then throws, and the layer,
// which has no exceptions, hears it here as false.
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

// Starts function(arguments...) on a new thread held by thread; false, with
// the system's reason in why, when no thread can be had.
template <class Function, class... Arguments>
bool startThread(std::thread& thread, std::string& why, Function&& function, Arguments&&... arguments) {
  try {
    thread = std::thread(std::forward<Function>(function), std::forward<Arguments>(arguments)...);
    return true;
  } catch (const std::system_error& error) {
    why = error.code().message();
    return false;
  }
}

// For a thread the game cannot go on without: gives the terminal back, says
// on one line of standard error which thread and why, and ends with status 1.
[[noreturn]] void endWithoutThread(std::string_view which, std::string_view why);
