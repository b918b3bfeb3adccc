#pragma once

namespace vantora {

class ConfigStore;

// What a source plays ("\MediaSourceType"): any stored value but a media
// file's is a capture device.
enum class SourceKind { CaptureDevice = 0, MediaFile = 1 };

SourceKind ReadSourceKind(const ConfigStore& store, int sourceNumber);
void WriteSourceKind(ConfigStore& store, int sourceNumber, SourceKind kind);

}  // namespace vantora
