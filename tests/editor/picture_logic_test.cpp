// The editor's picture box through the form logic and a fake view, on real
// files: which picture shows and its line, "Add/Replace picture...", "Save
// picture...", "Remove picture", and what "Update" and "Cancel" write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/file_io.h"
#include "editor/form_logic.h"
#include "editor/resource.h"
#include "metadata/id3v2_pictures.h"
#include "tests/editor/fake_view.h"
#include "tests/editor/mp3_fixture.h"
#include "tests/editor/picture_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_images.h"

namespace lirobox {
namespace {

using testing::Apic;
using testing::Bytes;
using testing::FileWith;
using testing::kArtistPng;
using testing::kBackPng;
using testing::kNewPng;
using testing::ThreePictures;
using testing::FakeView;
using testing::ReadAll;
using testing::SmallJpeg;
using testing::TempDir;
using testing::WriteAll;

// A byte count as the line writes it: "48,213".
std::string Grouped(size_t n) {
  // Commas go in from the right, so the positions still to visit keep their index. 1234567 has at
  // = 7, giving "1234,567", then at = 4, giving "1,234,567", and stops at 1. With three digits or
  // fewer the loop does not run, so no comma leads the number.
  std::string digits = std::to_string(n);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

// A frame reduced to its four-character id and its content. The two flag bytes of the frame header
// are not kept, so a comparison of frames does not notice a change in them.
struct Frame {
  std::string id;
  std::string content;
  bool operator==(const Frame&) const = default;
};

// The frames of the ID3v2.3 tag at the start of the file (no
// unsynchronisation, no extended header: what these files hold).
std::vector<Frame> FramesOf(const std::string& file) {
  std::vector<Frame> frames;
  // A file without a tag yields an empty list, so a test that compares against it fails on the
  // count of frames.
  if (file.size() < 10 || file.compare(0, 3, "ID3") != 0) return frames;
  auto byte = [&](size_t at) { return static_cast<unsigned char>(file[at]); };
  // The tag's size is stored with seven bits in each byte and leaves out the 10-byte tag header:
  // bytes 0, 0, 2, 1 mean 2 * 128 + 1 = 257.
  const size_t size = (byte(6) << 21) | (byte(7) << 14) | (byte(8) << 7) | byte(9);
  size_t at = 10;
  // Goes on while a whole 10-byte frame header still fits before the tag's end at 10 + size. A
  // zero where an id would begin is the padding, which ends the frames early.
  while (at + 10 <= 10 + size && file[at] != '\0') {
    // In ID3v2.3 a frame's size is a plain big-endian number with eight bits in each byte, unlike
    // the tag's size above: 0, 0, 2, 1 mean 513 here. The top byte is widened first, so that
    // shifting it by 24 cannot reach the sign bit of an int.
    const size_t n = (size_t{byte(at + 4)} << 24) | (byte(at + 5) << 16) | (byte(at + 6) << 8) |
                     byte(at + 7);
    frames.push_back({file.substr(at, 4), file.substr(at + 10, n)});
    // The stored size counts the content alone, so the frame's own 10-byte header is added to
    // reach the next one.
    at += 10 + n;
  }
  return frames;
}

std::vector<Frame> WithoutPictures(std::vector<Frame> frames) {
  // The other frames keep their order, so two files with different numbers of pictures can still
  // be compared as lists.
  std::erase_if(frames, [](const Frame& f) { return f.id == "APIC"; });
  return frames;
}

// The type and bytes of each picture of the file, in file order.
std::vector<std::pair<int, std::string>> PicturesOf(const std::string& path) {
  std::vector<std::pair<int, std::string>> out;
  for (const PictureInfo& p : ListPictures(path)) {
    // A picture that cannot be read becomes a marker text, so the comparison fails and shows which
    // entry it was.
    out.emplace_back(p.Type, ReadPictureData(path, p).value_or("(unreadable)"));
  }
  return out;
}

// Runs the form on a real file in a temporary folder, with the fake view in place of the window. A
// test sets the view's answers, calls the form's click handlers directly, and then looks at the
// view's records and the file's bytes.
class EditorPictures : public ::testing::Test {
 protected:
  // Writes the file before the form is made, as FormCreate loads it. A failed ASSERT in here
  // leaves this helper but not the test that called it.
  void Open(const std::string& content) {
    original = content;
    WriteAll(path, content);
    form.emplace(view, "\\" + path);
    form->FormCreate();
    ASSERT_EQ(view.closed, 0);
    ASSERT_TRUE(view.errors.empty());
  }
  std::string Line() const { return view.Text(IDC_PictureInfo); }

  // The order of these members matters: path is initialised from dir, and form, which works on
  // view, comes last so that it is destroyed before the view and the folder.
  TempDir dir;
  std::string path = dir.File("a.mp3");
  std::string original;
  FakeView view;
  std::optional<TForm1> form;
};

// The cases cover a missing size ("cannot show"), the grouping of digits on both sides of 1,000,
// and the singular "1 byte".
TEST(PictureLine, Forms) {
  EXPECT_EQ(PictureLine(3, PixelSize{600, 600}, 48213), "Front cover, 600 x 600, 48,213 bytes");
  EXPECT_EQ(PictureLine(4, std::nullopt, 1234567), "Back cover, cannot show, 1,234,567 bytes");
  EXPECT_EQ(PictureLine(8, PixelSize{1, 2}, 999), "Artist, 1 x 2, 999 bytes");
  EXPECT_EQ(PictureLine(0, PixelSize{1, 1}, 1), "Other, 1 x 1, 1 byte");
}

TEST_F(EditorPictures, ShowsTheFrontCoverReadingOnlyIt) {
  // The front cover is the second of the three pictures in the file, so showing it proves that the
  // choice goes by picture type before position.
  Open(ThreePictures());
  ASSERT_EQ(view.shownPictures.size(), 1u) << "only the cover's bytes are read and shown";
  EXPECT_EQ(view.shownPictures[0], SmallJpeg());
  EXPECT_EQ(Line(), "Front cover, 32 x 8, " + Grouped(SmallJpeg().size()) + " bytes");
  EXPECT_TRUE(view.controls[IDC_AddPicture].enabled);
  EXPECT_TRUE(view.controls[IDC_SavePicture].enabled);
  EXPECT_TRUE(view.controls[IDC_RemovePicture].enabled);
  // The ID3v2 check box rules the buttons that change the tag.
  view.Toggle(IDC_CID3v2);
  // The box is toggled first and its handler called after, the order in which a real click does
  // it. Saving stays possible because it does not change the tag.
  form->CID3v2Click();
  EXPECT_FALSE(view.controls[IDC_AddPicture].enabled);
  EXPECT_FALSE(view.controls[IDC_RemovePicture].enabled);
  EXPECT_TRUE(view.controls[IDC_SavePicture].enabled);
}

TEST_F(EditorPictures, WithoutFrontCoverTheFirstPictureShows) {
  // The artist picture (type 8) stands before the back cover (type 4), so this tells the first in
  // file order from the lowest type number.
  Open(FileWith(Bytes()
                    .append(Apic("image/png", kPictureArtist, "", kArtistPng))
                    .append(Apic("image/png", kBackCover, "", kBackPng))));
  ASSERT_EQ(view.shownPictures.size(), 1u);
  EXPECT_EQ(view.shownPictures[0], kArtistPng);
  EXPECT_EQ(Line(), "Artist, 7 x 7, " + Grouped(kArtistPng.size()) + " bytes");
}

TEST_F(EditorPictures, NoPicture) {
  Open(FileWith(Bytes()));
  EXPECT_EQ(Line(), "No picture");
  // The view is told about the picture once on opening even when the tag holds none.
  ASSERT_EQ(view.shownPictures.size(), 1u);
  EXPECT_EQ(view.shownPictures[0], "");
  EXPECT_TRUE(view.controls[IDC_AddPicture].enabled);
  EXPECT_FALSE(view.controls[IDC_SavePicture].enabled);
  EXPECT_FALSE(view.controls[IDC_RemovePicture].enabled);
}

TEST_F(EditorPictures, ReplaceThenUpdateWritesOnlyThePicture) {
  Open(ThreePictures());
  const std::string png_path = dir.File("new.png");
  WriteAll(png_path, kNewPng);
  // The path that the fake open dialog hands back; it must be set before the click that asks for
  // it.
  view.openAnswer = png_path;
  form->AddPictureClick();
  EXPECT_TRUE(view.errors.empty());
  EXPECT_EQ(view.shownPictures.back(), kNewPng);
  EXPECT_EQ(Line(), "Front cover, 40 x 30, " + Grouped(kNewPng.size()) + " bytes");
  EXPECT_EQ(ReadAll(path), original) << "nothing is written before Update";

  form->UpdateClick();
  EXPECT_TRUE(view.errors.empty());
  EXPECT_EQ(view.closed, 1);
  // The new picture takes the old front cover's place between the other two; it is not moved to
  // the end.
  const std::vector<std::pair<int, std::string>> expected = {
      {kBackCover, kBackPng}, {kFrontCover, kNewPng}, {kPictureArtist, kArtistPng}};
  EXPECT_EQ(PicturesOf(path), expected);
  const std::vector<PictureInfo> listed = ListPictures(path);
  ASSERT_EQ(listed.size(), 3u);
  // The MIME type follows the new data, as the replaced cover was a JPEG.
  EXPECT_EQ(listed[1].Mime, "image/png");
  EXPECT_EQ(listed[1].Description, "the front") << "the description stays";
  // Every other frame as it was, the back and artist frames byte for byte.
  const std::vector<Frame> before = FramesOf(original), after = FramesOf(ReadAll(path));
  ASSERT_EQ(before.size(), after.size());
  for (size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE(before[i].id + " " + std::to_string(i));
    EXPECT_EQ(after[i].id, before[i].id);
    // The frames are TIT2, COMM, TXXX, back cover, front cover, artist, PRIV, counted from 0. A
    // frame added to the fixture before the pictures shifts this index.
    if (i != 4) {  // 4: the front cover
      EXPECT_EQ(after[i], before[i]);
    }
  }
}

TEST_F(EditorPictures, RemoveShowsTheNextCoverAndUpdateTakesItOut) {
  Open(ThreePictures());
  form->RemovePictureClick();
  EXPECT_EQ(view.shownPictures.back(), kBackPng) << "the first picture, there being no front cover";
  EXPECT_EQ(Line(), "Back cover, 10 x 20, " + Grouped(kBackPng.size()) + " bytes");
  EXPECT_EQ(ReadAll(path), original);
  form->UpdateClick();
  EXPECT_EQ(view.closed, 1);
  const std::vector<std::pair<int, std::string>> expected = {{kBackCover, kBackPng},
                                                             {kPictureArtist, kArtistPng}};
  EXPECT_EQ(PicturesOf(path), expected);
  // Two pictures remain of three, so the lists no longer match index by index; with the pictures
  // left out they do.
  EXPECT_EQ(WithoutPictures(FramesOf(ReadAll(path))), WithoutPictures(FramesOf(original)));
}

TEST_F(EditorPictures, RemoveAllThenAddMakesAFrontCover) {
  Open(FileWith(Apic("image/png", kBackCover, "", kBackPng)));
  form->RemovePictureClick();
  EXPECT_EQ(Line(), "No picture");
  EXPECT_FALSE(view.controls[IDC_RemovePicture].enabled);
  const std::string jpeg_path = dir.File("c.jpg");
  WriteAll(jpeg_path, SmallJpeg());
  view.openAnswer = jpeg_path;
  // The picture removed was a back cover, yet the new one becomes a front cover: the type of the
  // removed picture is not taken over.
  form->AddPictureClick();
  EXPECT_EQ(Line(), "Front cover, 32 x 8, " + Grouped(SmallJpeg().size()) + " bytes");
  form->UpdateClick();
  const std::vector<std::pair<int, std::string>> expected = {{kFrontCover, SmallJpeg()}};
  EXPECT_EQ(PicturesOf(path), expected);
  EXPECT_EQ(ListPictures(path).at(0).Mime, "image/jpeg");
}

TEST_F(EditorPictures, AddToAFileWithoutPictures) {
  Open(FileWith(Bytes()));
  const std::string png_path = dir.File("new.png");
  WriteAll(png_path, kNewPng);
  view.openAnswer = png_path;
  form->AddPictureClick();
  form->UpdateClick();
  const std::vector<std::pair<int, std::string>> expected = {{kFrontCover, kNewPng}};
  EXPECT_EQ(PicturesOf(path), expected);
  // The original holds no picture, so the new one has to be filtered from the written side alone.
  EXPECT_EQ(WithoutPictures(FramesOf(ReadAll(path))), FramesOf(original));
}

TEST_F(EditorPictures, CancelWritesNothing) {
  Open(ThreePictures());
  const std::string png_path = dir.File("new.png");
  WriteAll(png_path, kNewPng);
  view.openAnswer = png_path;
  // An added picture and a removal are both pending when Cancel comes, and neither may reach the
  // file.
  form->AddPictureClick();
  form->RemovePictureClick();
  form->CancelClick();
  EXPECT_EQ(view.closed, 1);
  EXPECT_EQ(ReadAll(path), original);
}

TEST_F(EditorPictures, OpenDialogCancelledChangesNothing) {
  Open(ThreePictures());
  view.openAnswer.reset();
  form->AddPictureClick();
  // Shows that the click did reach the dialog, so the unchanged state below comes from the
  // cancelled answer. The one shown picture is the cover from opening.
  EXPECT_EQ(view.openAsked, 1);
  EXPECT_EQ(view.shownPictures.size(), 1u);
  EXPECT_TRUE(view.errors.empty());
}

TEST_F(EditorPictures, NoImageRefusedWithOneBox) {
  Open(ThreePictures());
  const std::string line = Line();
  // A text file named like a picture, a GIF, and a JPEG cut short.
  const std::string jpeg = SmallJpeg();
  // The GIF text is given its length of 10 because it contains zero bytes; without it the string
  // would end after 7. The half JPEG still begins like a JPEG, hence its different message.
  const struct {
    std::string content;
    std::u16string says;
  } cases[] = {{"not a picture at all", u"is no JPEG or PNG picture"},
               {std::string("GIF89a\x01\x00\x01\x00", 10), u"is no JPEG or PNG picture"},
               {jpeg.substr(0, jpeg.size() / 2), u"is cut short"}};
  for (const auto& [content, says] : cases) {
    SCOPED_TRACE(content);
    // Emptied for each case, so that the count of one below belongs to this file alone.
    view.errors.clear();
    const std::string fake = dir.File("fake.jpg");
    WriteAll(fake, content);
    view.openAnswer = fake;
    form->AddPictureClick();
    ASSERT_EQ(view.errors.size(), 1u);
    EXPECT_EQ(view.errors[0].caption, u"Picture");
    EXPECT_NE(view.errors[0].text.find(says), std::u16string::npos);
    EXPECT_EQ(view.shownPictures.size(), 1u) << "the box is as it was";
    EXPECT_EQ(Line(), line);
  }
  view.errors.clear();
  // A picture file that is gone.
  view.openAnswer = dir.File("missing.png");
  form->AddPictureClick();
  EXPECT_EQ(view.errors.size(), 1u);
  view.errors.clear();
  // The refused files must leave no pending change behind: Update still succeeds, and the pictures
  // and frames come out as they were.
  form->UpdateClick();
  EXPECT_TRUE(view.errors.empty());
  const std::vector<std::pair<int, std::string>> expected = {
      {kBackCover, kBackPng}, {kFrontCover, SmallJpeg()}, {kPictureArtist, kArtistPng}};
  EXPECT_EQ(PicturesOf(path), expected);
  EXPECT_EQ(FramesOf(ReadAll(path)), FramesOf(original));
}

TEST_F(EditorPictures, DamagedPictureShownAsSuchAndKept) {
  const std::string jpeg = SmallJpeg();
  const std::string damaged = jpeg.substr(0, jpeg.size() / 2);
  Open(FileWith(Bytes()
                    .append(Apic("image/jpeg", kFrontCover, "", damaged))
                    .append(Apic("image/png", kBackCover, "", kBackPng))));
  // The count is that of the bytes stored in the tag, whether or not they decode.
  EXPECT_EQ(Line(), "Front cover, cannot show, " + Grouped(damaged.size()) + " bytes");
  EXPECT_EQ(view.picture, std::nullopt);
  // Saving it to a file gives its bytes as they are.
  view.saveAnswer = dir.File("out.jpg");
  form->SavePictureClick();
  EXPECT_EQ(ReadAll(dir.File("out.jpg")), damaged);
  // An edit of another field and Update: the picture stays byte for byte.
  view.SetText(IDC_ETitle2, "New title");
  // The edited title makes Update write a changed tag, so the damaged picture has to survive a
  // real rewrite.
  form->UpdateClick();
  EXPECT_TRUE(view.errors.empty());
  const std::vector<std::pair<int, std::string>> expected = {{kFrontCover, damaged},
                                                             {kBackCover, kBackPng}};
  EXPECT_EQ(PicturesOf(path), expected);
  const std::vector<Frame> before = FramesOf(original), after = FramesOf(ReadAll(path));
  ASSERT_EQ(before.size(), after.size());
  for (size_t i = 0; i < before.size(); ++i) {
    // TIT2 exists in the original, so the edit replaces it in place and the other frames keep
    // their indexes.
    if (before[i].id != "TIT2") {
      EXPECT_EQ(after[i], before[i]) << before[i].id;
    }
  }
}

TEST_F(EditorPictures, SaveWritesTheShownBytesWithTheirKindsExtension) {
  Open(ThreePictures());
  view.saveAnswer = dir.File("saved.jpg");
  form->SavePictureClick();
  ASSERT_EQ(view.saveProposed.size(), 1u);
  // The proposed extension follows the picture shown: .jpg for the JPEG cover here, .png for the
  // back cover below.
  EXPECT_EQ(view.saveProposed[0], "cover.jpg");
  EXPECT_EQ(ReadAll(dir.File("saved.jpg")), SmallJpeg());
  // After a removal the back cover (a PNG) shows; cancelling the dialog writes nothing.
  form->RemovePictureClick();
  view.saveAnswer.reset();
  form->SavePictureClick();
  // The name is proposed before the dialog is answered, so a cancelled dialog is recorded too.
  ASSERT_EQ(view.saveProposed.size(), 2u);
  EXPECT_EQ(view.saveProposed[1], "cover.png");
  EXPECT_TRUE(view.errors.empty());
  // Saving a picture does not touch the MP3, and the removal is still pending without Update.
  EXPECT_EQ(ReadAll(path), original);
}

}  // namespace
}  // namespace lirobox
