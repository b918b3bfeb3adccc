/*
 * Holds the frame's destructor out of line; its other virtuals stay abstract.
 */
#include "source/MediaSourceFrame.h"

namespace vantora {

MediaSourceFrame::~MediaSourceFrame() = default;

}  // namespace vantora
