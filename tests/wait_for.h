#pragma once
// Waiting in a test for what another thread or process does.
#include <chrono>
#include <functional>
#include <thread>

// Polls until the condition holds; generous, as the machine may be loaded.
inline bool waitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return condition();
}
