/*
 * Feeds scripted keys through the chooser and checks both ends: the presses that come out and the
 * cells that were drawn. A fake surface draws on its own copy of the screen, so the tests can tell
 * the overlay from the program's screen, which has to stay empty. The cases cover choosing by
 * arrow and by digit, leaving with Esc, keys that run out while the list is open, and F12 with no
 * set.
 */
#include "host/keys/disk_chooser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/disk/no_disk.h"
#include "host/keys/key_script.h"
#include "test/test_support.h"

namespace kolu::host {
namespace {

// A surface that keeps what the chooser would show, drawn on a copy of `screen`.
class KeptSurface : public OverlaySurface {
 public:
  // Only a reference is kept, so the screen has to outlive the surface.
  explicit KeptSurface(const console::TextScreen& screen) : screen_(screen) {}
  void ShowOver(const std::function<void(console::TextScreen&)>& draw) override {
    // Starting from a fresh copy each time keeps nothing of the previous drawing.
    shown = screen_;
    draw(shown);
    ++overlays;
  }
  void ShowPlain() override { shown = screen_; }
  console::TextScreen shown;
  int overlays = 0;

 private:
  const console::TextScreen& screen_;
};

// The order of the members matters: `set` takes the address of `disk`, and `surface` binds to
// `screen`, so each follows what it refers to.
struct Chooser {
  NoDisk disk;
  DiskSet set{'A', {{"DISK1.FDI", &disk}, {"DISK2.FDI", &disk}, {"DISK3.FDI", &disk}}};
  DiskSets sets;
  console::TextScreen screen;
  KeptSurface surface{screen};
  VirtualClock clock;

  Chooser() { sets.Add(set); }
};

TEST(DiskChooser, F12ChoosesADiskAndSendsOnlyTheChange) {
  const KeyPress f12 = KeyPress::TableKey(kDiskChooser);
  struct Row {
    std::vector<ScriptedKey> Keys;
    std::vector<KeyPress> Taken;
  };
  const KeyPress change2{kChangeDisk, "A2"}, change3{kChangeDisk, "A3"};
  const auto key = [](KeyPress press) { return ScriptedKey{0, std::move(press)}; };
  // The first disk starts in the drive, so Down selects disk 2 and Up wraps round to disk 3.
  const Row rows[] = {
      {{key(f12), key(KeyPress::TableKey(kDownArrow)), key(KeyPress::Text("\r"))}, {change2}},
      {{key(f12), key(KeyPress::TableKey(kUpArrow)), key(KeyPress::Text("\r"))}, {change3}},  // round to the last
      {{key(f12), key(KeyPress::Text("3"))}, {change3}},
      {{key(f12), key(KeyPress::Text("9")), key(KeyPress::Text("\x1b"))}, {}},  // no disk 9: still open
      {{key(f12), key(KeyPress::Text("\x1b")), key(KeyPress::Text("y"))}, {KeyPress::Text("y")}},
      {{key(KeyPress::Text("y"))}, {KeyPress::Text("y")}},
  };
  for (const Row& row : rows) {
    // A new fixture for each row keeps one row's screen, clock and sets out of the next.
    Chooser c;
    ScriptKeySource keys(row.Keys, c.clock);
    DiskChooserKeys chooser(keys, c.sets, c.surface);
    std::vector<KeyPress> taken;
    // An empty TakeKey does not end the loop, only the end of the script does. That is how "y"
    // still arrives after F12 and Esc gave nothing.
    while (chooser.WaitForKey(kNoDeadline) != KeyWait::kNoMoreKeys)
      if (std::optional<KeyPress> press = chooser.TakeKey()) taken.push_back(*press);
    EXPECT_EQ(taken, row.Taken);
    // The chooser never reaches the program's planes.
    EXPECT_EQ(test::ScreenRow(c.screen, 3), "");
  }
}

TEST(DiskChooser, DrawsTheSetOverACopy) {
  Chooser c;
  // Insert counts from 0, so this puts DISK2.FDI in the drive, the one expected to carry the star
  // below.
  c.set.Insert(1);
  ScriptKeySource keys({{0, KeyPress::TableKey(kDiskChooser)}}, c.clock);
  DiskChooserKeys chooser(keys, c.sets, c.surface);
  EXPECT_EQ(chooser.TakeKey(), std::nullopt);  // the keys ran out inside the chooser
  // One turn of the loop draws once, finds no key and leaves when the wait reports that no more
  // will come.
  EXPECT_EQ(c.surface.overlays, 1);
  // TakeKey put the plain screen back on its way out, so the list is drawn again here to look at
  // its rows.
  DrawDiskChooser(c.surface.shown, c.set, 1, false);
  // The frame starts at row 2, which puts the title on row 3 and the disks from row 4 on.
  EXPECT_NE(test::ScreenRow(c.surface.shown, 3).find("Disk in drive A:"), std::string::npos);
  EXPECT_NE(test::ScreenRow(c.surface.shown, 4).find("1 DISK1.FDI"), std::string::npos);
  EXPECT_NE(test::ScreenRow(c.surface.shown, 5).find("* 2 DISK2.FDI"), std::string::npos);
  EXPECT_EQ(test::ScreenRow(c.screen, 3), "");
}

TEST(DiskChooser, F12WithoutASetIsNoKey) {
  DiskSets none;
  console::TextScreen screen;
  KeptSurface surface(screen);
  VirtualClock clock;
  ScriptKeySource keys({{0, KeyPress::TableKey(kDiskChooser)}, {0, KeyPress::Text("x")}}, clock);
  DiskChooserKeys chooser(keys, none, surface);
  // F12 is used up here although it gives nothing, so the next call gets the "x" behind it.
  EXPECT_EQ(chooser.TakeKey(), std::nullopt);
  EXPECT_EQ(chooser.TakeKey(), KeyPress::Text("x"));
  EXPECT_EQ(surface.overlays, 0);
}

}  // namespace
}  // namespace kolu::host
