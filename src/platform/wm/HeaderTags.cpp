/*
 * Turns the stream's four header texts into a GStreamer tag list, converting each Qt string to
 * UTF-8; when all texts are empty the result is an empty list, not null.
 */
#include "platform/wm/HeaderTags.h"

#include <utility>

namespace vantora::wm {

gst::TagListPtr HeaderTags(const AsfContentDescription& texts) {
  gst::TagListPtr tags(gst_tag_list_new_empty());
  for (auto [tag, value] : {std::pair{GST_TAG_TITLE, &texts.title}, std::pair{GST_TAG_ARTIST, &texts.author},
                            std::pair{GST_TAG_COPYRIGHT, &texts.copyright},
                            std::pair{GST_TAG_COMMENT, &texts.description}})
    if (!value->isEmpty()) gst_tag_list_add(tags.get(), GST_TAG_MERGE_REPLACE, tag, value->toUtf8().constData(), nullptr);
  return tags;
}

}  // namespace vantora::wm
