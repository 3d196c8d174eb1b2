#pragma once
// The file manager's content interface: the field types a plugin declares,
// the results of a get and of a set, with the values the file manager gives
// them.
// Shared by the panel plugin and the content plugin; no system headers.

namespace lirobox {

// Field types (what a plugin's GetSupportedField returns and a get answers).
inline constexpr int ft_nomorefields = 0;
inline constexpr int ft_numeric_32 = 1;
inline constexpr int ft_numeric_64 = 2;
inline constexpr int ft_numeric_floating = 3;
inline constexpr int ft_date = 4;
inline constexpr int ft_time = 5;
inline constexpr int ft_boolean = 6;
inline constexpr int ft_multiplechoice = 7;
inline constexpr int ft_string = 8;
inline constexpr int ft_fulltext = 9;
inline constexpr int ft_datetime = 10;
inline constexpr int ft_stringw = 11;

// Results of a get instead of a type.
inline constexpr int ft_nosuchfield = -1;
inline constexpr int ft_fileerror = -2;
inline constexpr int ft_fieldempty = -3;
inline constexpr int ft_ondemand = -4;
// The value is slow to get: the file manager asks again from a background
// thread.
inline constexpr int ft_delayed = 0;

// Get flag: the call comes from the foreground; answer ft_delayed for a slow
// field rather than block.
inline constexpr int CONTENT_DELAYIFSLOW = 1;

// Field flag (GetSupportedFieldFlags): the field's value can be set.
inline constexpr int contflags_edit = 1;

// Results of a set: ft_setsuccess, or ft_fileerror / ft_nosuchfield above.
inline constexpr int ft_setsuccess = 0;

// Set flags. The file manager sets the fields of one file one after
// another, the first call flagged setflags_first_attribute, the last
// setflags_last_attribute (a single field both); after the last file it
// calls once with no file name and field -1.
inline constexpr int setflags_first_attribute = 1;
inline constexpr int setflags_last_attribute = 2;

}  // namespace lirobox
