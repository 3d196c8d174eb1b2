#pragma once
// The system calls under the file layer, one thin function each, with a
// POSIX side (file_io_posix.cpp) and a Win32 side (file_io_win.cpp). They
// know nothing of the fault seam, the kept size and position, or of loops
// over partial transfers: file_io.cpp does all of that once for both.
// Private to the file layer.

#include <cstdint>
#include <string>

#include "base/file_io.h"

namespace lirobox::file_system {

inline constexpr intptr_t kNoHandle = -1;

// Whether a positional read leaves the file elsewhere: pread never moves the
// file offset; ReadFile with an offset leaves the file pointer after the
// bytes it read.
#ifdef _WIN32
inline constexpr bool kReadAtMovesPosition = true;
#else
inline constexpr bool kReadAtMovesPosition = false;
#endif

// A handle for `path`, positioned at 0, or kNoHandle. A folder never opens.
// `size` is the file size when the system gave it with the open, else -1.
intptr_t Open(const std::string& path, OpenMode mode, int64_t& size);
bool Close(intptr_t handle);
// One transfer of up to n bytes (n at most 1 GiB): the count, 0 at the end
// of the file (a read) or when nothing could be put (a write), -1 on error.
// An interrupted call is repeated inside.
int64_t ReadSome(intptr_t handle, void* buffer, int64_t n);
int64_t ReadSomeAt(intptr_t handle, int64_t position, void* buffer, int64_t n);
int64_t WriteSome(intptr_t handle, const void* buffer, int64_t n);
bool Seek(intptr_t handle, int64_t position);
int64_t Tell(intptr_t handle);  // -1 on error
int64_t Size(intptr_t handle);  // -1 on error
// Cuts the file at `at`, which is where the file is positioned.
bool Truncate(intptr_t handle, int64_t at);
bool Flush(intptr_t handle);

bool IsFile(const std::string& path);
bool Probe(const std::string& path, bool& is_file);
bool ResolveLinks(const std::string& path, std::string& target);
int64_t LinkCount(const std::string& path);
bool FlushFolderOf(const std::string& path);
bool Stamp(const std::string& path, FileStamp& stamp);  // a file only
bool SetWriteTime(const std::string& path, int64_t write_time);
bool ClearAttributes(const std::string& path);
bool GetAttributes(const std::string& path, uint32_t& attributes);
bool SetAttributes(const std::string& path, uint32_t attributes);
bool IsReadOnly(const std::string& path);
bool Delete(const std::string& path);
bool RenameNoReplace(const std::string& from, const std::string& to);
bool Replace(const std::string& from, const std::string& to);

}  // namespace lirobox::file_system
