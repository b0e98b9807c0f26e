// The name cabrix.dll exports a call under: decorated on 32-bit Windows (an
// underscore, the name, "@" and the bytes of its arguments), plain on 64-bit
// Windows, which has one calling convention and no decoration.
#pragma once

#ifdef _WIN64
#define CABRIX_EXPORT_NAME(call, argumentBytes) #call
#else
#define CABRIX_EXPORT_NAME(call, argumentBytes) "_" #call "@" #argumentBytes
#endif
