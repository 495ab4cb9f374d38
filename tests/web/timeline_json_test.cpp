#include "host/web/timeline_json.h"

#include <gtest/gtest.h>

namespace {

TEST(TimelineJson, GoesToThePageAsJson) {
  const host::Timeline timeline({{"title", 30}, {"digits", 2134}}, 2134, false);
  EXPECT_EQ(web::timeline_json(timeline),
            "{\"scenes\":[{\"name\":\"title\",\"frame\":30,\"seconds\":0.428043694},"
            "{\"name\":\"digits\",\"frame\":2134,\"seconds\":30.448174776}],"
            "\"end_frame\":2134,\"end_seconds\":30.448174776,\"complete\":false}");
  // The names are the program's: JSON's own characters in one are escaped.
  const host::Timeline odd({{"a \"b\" \\c\n", 30}}, 2134, false);
  EXPECT_EQ(web::timeline_json(odd),
            "{\"scenes\":[{\"name\":\"a \\\"b\\\" \\\\c\\u000a\",\"frame\":30,"
            "\"seconds\":0.428043694}],"
            "\"end_frame\":2134,\"end_seconds\":30.448174776,\"complete\":false}");
  const host::Timeline empty({}, 7815, true);
  EXPECT_EQ(web::timeline_json(empty),
            "{\"scenes\":[],\"end_frame\":7815,\"end_seconds\":111.505382323,\"complete\":true}");
}

}  // namespace
