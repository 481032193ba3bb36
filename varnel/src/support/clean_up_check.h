// A clean-up that cannot run for lack of storage fails the host's call it ran in.
// Clean-ups run where no error may leave (destructors, error paths): one that fails is
// recorded as an internal error and passed over. But a clean-up passed over for lack
// of storage on a path that carried no error of its own leaves its object in the part
// (a tag set, a pool) as if the conversion had gone through: the entry points the
// host calls to load a part raise the storage error once their work is done.
#pragma once

namespace varnel {

// Marks one call of an entry point; calls within it (another entry point called from
// it) share the outermost one's record. The outermost forgets what an earlier call
// left behind.
class CleanUpsChecked {
 public:
  CleanUpsChecked() noexcept;
  ~CleanUpsChecked();
  CleanUpsChecked(const CleanUpsChecked&) = delete;
  CleanUpsChecked& operator=(const CleanUpsChecked&) = delete;

  // At the end of the call's work: raises the storage error when a clean-up within
  // the outermost call failed for lack of storage.
  void finish();
};

}  // namespace varnel
