#pragma once

// What the child tells the parent over its results channel: one line per message, fields
// separated by tabs, with tabs, line ends and backslashes inside a field escaped.
//   BEGIN  name                               a check starts
//   STEP   text                               what it does now (the last one names a crash)
//   RESULT name outcome ms reason             outcome: pass, fail or skip
//   COST   pin block-length blocks median p99 max   the cost of a block, in microseconds
//   LOCK   check longest-ns holds operation thread  the check's HOST_LOCK holds (LockLine.h)
//   EXITED                                    the module called exit() in the check in progress
//   UNLOADABLE reason                         the module cannot be loaded at all: no check can run
//   END                                       every check asked for has run
// On the child's output stream, after what a check wrote, a line of kOutputMark and the check's
// name ends that check's part of the output (the name "" ends what came before the first check).

#include <string>
#include <vector>

namespace refhost::validate::protocol {

constexpr const char* kBegin = "BEGIN";
constexpr const char* kStep = "STEP";
constexpr const char* kResult = "RESULT";
constexpr const char* kCost = "COST";
constexpr const char* kEnd = "END";
constexpr const char* kExited = "EXITED";
constexpr const char* kUnloadable = "UNLOADABLE";
constexpr const char* kOutputMark = "\x1etessaron-validate-output-mark ";

std::string Encode(const std::vector<std::string>& fields); // without the line end
std::vector<std::string> Decode(const std::string& line);

} // namespace refhost::validate::protocol
