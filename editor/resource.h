#pragma once
// Resource ids of lirotag. Control ids carry the names of the controls they
// stand for, so the dialog code, the form logic and the tests that drive the
// window through GetDlgItem all read the same names.
//
// Plain numbers only: this header is included by the resource script, by the
// portable form logic and by the native tests.

#define IDD_TForm1 100
#define IDI_Lirotag 1

// The default button and the cancel button take the ids that the dialog
// manager sends for Enter and Esc (IDOK and IDCANCEL).
#define IDC_Update 1
#define IDC_Cancel 2
#define IDC_Button1 1003
#define IDC_Button2 1004

#define IDC_GroupID3v1 1010
#define IDC_GroupMpegInfo 1011
#define IDC_GroupID3v2 1012

// ID3v1 group: inputs, then their labels.
#define IDC_CID3v1 1100
#define IDC_Enum1 1101
#define IDC_ETitle1 1102
#define IDC_EArtist1 1103
#define IDC_EAlbum1 1104
#define IDC_EYear1 1105
#define IDC_CBGenre1 1106
#define IDC_EComment1 1107
#define IDC_Track1 1150
#define IDC_Title1 1151
#define IDC_Artist1 1152
#define IDC_Album1 1153
#define IDC_Year1 1154
#define IDC_Genre1 1155
#define IDC_Comment1 1156

// ID3v2 group: inputs, then their labels.
#define IDC_CID3v2 1200
#define IDC_Enum2 1201
#define IDC_ETitle2 1202
#define IDC_EArtist2 1203
#define IDC_EAlbum2 1204
#define IDC_EYear2 1205
#define IDC_CBGenre2 1206
#define IDC_MComment2 1207
#define IDC_EComposer2 1208
#define IDC_EOArtist2 1209
#define IDC_ECopyright2 1210
#define IDC_EURL2 1211
#define IDC_EEncoded2 1212
#define IDC_Track2 1250
#define IDC_Title2 1251
#define IDC_Artist2 1252
#define IDC_Album2 1253
#define IDC_Year2 1254
#define IDC_Genre2 1255
#define IDC_Comment2 1256
#define IDC_Composer2 1257
#define IDC_OArtist2 1258
#define IDC_Copyright2 1259
#define IDC_Url2 1260
#define IDC_Encoded2 1261

// MPEG Info group.
#define IDC_info 1300

// Picture group: the box that shows the cover, its line, the buttons.
#define IDC_GroupPicture 1400
#define IDC_Picture 1401
#define IDC_PictureInfo 1402
#define IDC_AddPicture 1403
#define IDC_SavePicture 1404
#define IDC_RemovePicture 1405
