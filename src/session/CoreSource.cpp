/*
 * Adapts a SourceCore to the SessionSource interface and supplies the factory through which a
 * session makes such sources.
 */
#include "session/CoreSource.h"

namespace vantora {

CoreSource::CoreSource(std::unique_ptr<SourceCore> core) : core_(std::move(core)) {}

void CoreSource::ClearGraph() {
  if (core_->Kind() == SourceKind::MediaFile) core_->ClearMediaFileGraph();
  else core_->ClearTVCardGraph();
}

SourceFactory CoreSourceFactory(ConfigStore& store, UserPrompts& prompts, bool previewShown) {
  // Captures the store and the prompts by reference, so both must outlive the returned factory.
  return [&store, &prompts, previewShown](int n, SourceKind kind) -> std::unique_ptr<SessionSource> {
    auto core = std::make_unique<SourceCore>(store, prompts, n, kind);
    core->SetPreviewShown(previewShown);
    return std::make_unique<CoreSource>(std::move(core));
  };
}

}  // namespace vantora
