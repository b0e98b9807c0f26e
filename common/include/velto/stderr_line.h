// One line on standard error, "<who>: <text>": the way the libraries tell
// the operator in words why a call failed (their results are only numbers).
#pragma once

namespace velto {

void StderrLine(const char* who, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));

}  // namespace velto
