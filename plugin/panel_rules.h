#pragma once
// Two small rules of the panel, free of Win32 so that they are tested
// natively: the name under which the file manager shows the plugin, and the
// percentage a listing reports.

#include <cstdint>
#include <string_view>

namespace lirobox {

// The plugin's name in the file manager (its root folder and the prefix of
// its column fields).
inline constexpr std::string_view kRootName = "Lirobox";
// kRootName, cut to fit a buffer of maxlen bytes including the terminating
// zero. Writes nothing when maxlen < 1.
void CopyRootName(char* buffer, int maxlen);

// The percentage reported for the listedCount-th entry of listLength: to the
// nearest integer, halves to the even neighbour, at most 100; 0 when the
// player reported no length.
int32_t ProgressPercent(int32_t listedCount, int32_t listLength);

}  // namespace lirobox
