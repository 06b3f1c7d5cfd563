// The chooser of disks: F12, a key the PC-98 keyboard does not have, opens at any key wait a
// small list of the disks of each set drive; the one chosen goes into its drive. The chooser is
// drawn on the terminal only, over a copy of the screen: the planes, the screen dumps and the
// files of --screen and --screens never show it. Its choice reaches the program as one press,
// kChangeDisk, which the keyboard carries out and --record keeps as "disk:A=2".
#pragma once

#include <optional>

#include "host/disk/disk_set.h"
#include "host/key_source.h"
#include "host/renderer.h"
#include "run/screen_planes.h"

namespace kolu::host {

/// Draws the chooser of `set` onto `screen`, disk `selected` (from 0) marked; for tests and
/// the terminal alike.
void DrawDiskChooser(console::TextScreen& screen, const DiskSet& set, size_t selected, bool severalSets);

class DiskChooserKeys : public KeySource {
 public:
  DiskChooserKeys(KeySource& inner, DiskSets& sets, OverlaySurface& surface)
      : inner_(inner), sets_(sets), surface_(surface) {}

  /// Hands on the presses of the inner source; F12 runs the chooser and gives its choice as a
  /// kChangeDisk press, or nothing when it was left with Esc.
  std::optional<KeyPress> TakeKey() override;
  KeyWait WaitForKey(uint64_t deadline) override { return inner_.WaitForKey(deadline); }
  void DiscardTypedAhead() override { inner_.DiscardTypedAhead(); }
  KeyEnd EndReason() const override { return inner_.EndReason(); }

 private:
  std::optional<KeyPress> Choose();

  KeySource& inner_;
  DiskSets& sets_;
  OverlaySurface& surface_;
};

}  // namespace kolu::host
