/*
 * Completes a set of host services by pointing each null entry at a member of this object, which
 * must therefore outlive the returned set.
 */
#include "host/stand_ins.h"

namespace kolu::host {

HostServices StandInServices::Fill(HostServices given) {
  if (given.Console == nullptr) given.Console = &console_;
  if (given.Disk == nullptr) given.Disk = &disk_;
  if (given.Current == nullptr) given.Current = &current_;
  if (given.Clock == nullptr) given.Clock = &clock_;
  if (given.Keys == nullptr) {
    // Clock is filled by now; before that, this could dereference null. Key waits then sleep on
    // the run's own clock.
    keys_.UseClock(*given.Clock);
    given.Keys = &keys_;
  }
  if (given.Environment == nullptr) given.Environment = &environment_;
  if (given.Runner == nullptr) given.Runner = &runner_;
  if (given.Renderer == nullptr) given.Renderer = &renderer_;
  if (given.Terminal == nullptr) given.Terminal = &terminal_;
  if (given.Sets == nullptr) given.Sets = &sets_;
  return given;
}

}  // namespace kolu::host
