#pragma once

#include <functional>
#include <map>
#include <memory>

#include "platform/graph/BinFilter.h"
#include "platform/graph/PictureStamp.h"

namespace vantora::detail {

// Base of device filters. Producers run into branch points inside the bin;
// each output pin has a builder that makes its branch when the pin is
// connected and returns the pad the pin stands for. Input pins (encoders)
// work the same way.
class LiveSource : public BinFilter {
 public:
  using BranchBuilder = std::function<GstPad*(PinBranch&)>;

  bool IsLive() const override { return live_; }
  MediaResult PrepareConnect(Pin& pin) override;
  void PinDisconnected(Pin& pin) override;
  void PrepareRun(bool graphIsLive) override;

 protected:
  explicit LiveSource(QString name, bool live = true) : BinFilter(std::move(name)), live_(live) {}

  PinPtr AddBranchPin(const QString& name, PinDirection direction, PinCategory category, const MediaType& type,
                      BranchBuilder builder);
  struct PictureSource {
    GstElement* source;
    GstElement* caps;
    GstElement* balance;
    GstElement* tee;
  };
  // A live test picture in 32-bit RGB at 25 pictures a second, through a
  // picture amplifier into a new branch point; the stamp writes `lines`
  // into every picture.
  PictureSource AddPictureSource(int width, int height, std::function<QStringList()> lines);
  // A live tone feeding a new branch point: 48 kHz stereo.
  GstElement* AddToneSource(double frequency, GstElement** tone);
  static void SetPictureCaps(GstElement* capsFilter, int width, int height);

 private:
  struct PinEntry {
    BranchBuilder builder;
    std::unique_ptr<PinBranch> branch;
  };
  bool live_;
  std::map<const Pin*, PinEntry> entries_;
  std::vector<std::unique_ptr<PictureStamp>> stamps_;
};

}  // namespace vantora::detail
