#pragma once

// What the child tells the parent over its results channel: one line per message, fields
// separated by tabs, with tabs, line ends and backslashes inside a field escaped.
//   BEGIN  name                               a check starts
//   STEP   text                               what it does now (the last one names a crash)
//   RESULT name outcome ms reason             outcome: pass, fail or skip
//   COST   pin block-length blocks median p99 max   the cost of a block, in microseconds
//   LOCK   check longest-ns holds operation thread  the check's HOST_LOCK holds (LockLine.h)
//   END                                       every check asked for has run

#include <string>
#include <vector>

namespace refhost::validate::protocol {

constexpr const char* kBegin = "BEGIN";
constexpr const char* kStep = "STEP";
constexpr const char* kResult = "RESULT";
constexpr const char* kCost = "COST";
constexpr const char* kEnd = "END";

std::string Encode(const std::vector<std::string>& fields); // without the line end
std::vector<std::string> Decode(const std::string& line);

} // namespace refhost::validate::protocol
