#pragma once

// The child's side of the run: its results channel to the parent and its watchdog.

#include <chrono>
#include <string>
#include <vector>

namespace refhost::validate {

class CheckContext;

namespace child {

// One message to the parent (Protocol.h). Any thread.
void Send(const std::vector<std::string>& fields);
// The result of `check`, as it stands, to the parent. Any thread.
void SendResult(const CheckContext& check);

// Starts watching `step` of `check`: unless another step or Unwatch comes within `limit`, the
// check is abandoned as hung in it. Any thread.
void Watch(CheckContext& check, const std::string& step, std::chrono::milliseconds limit);
void Unwatch();

} // namespace child
} // namespace refhost::validate
