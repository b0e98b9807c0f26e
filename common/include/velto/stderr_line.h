// One line on standard error, "<who>: <text>": the way the libraries tell
// the operator in words why a call failed (their results are only numbers).
#pragma once

#include <cstdarg>

namespace velto {

void StderrLine(const char* who, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
void StderrLineV(const char* who, const char* format, va_list args)
    __attribute__((format(gnu_printf, 2, 0)));

}  // namespace velto
