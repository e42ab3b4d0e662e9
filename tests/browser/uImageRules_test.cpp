// The pasted picture's size limit, the preview's fit and the data URL.

#include "uImageRules.h"

#include <gtest/gtest.h>

namespace {

// The longer side is cut to 2000 and the other scaled and rounded down: 1000 * 2000 / 3001 is
// 666.4 and gives 666, and 3 * 2000 / 2001 is 2.998 and gives 2. Sizes within the limit, the empty
// one included, stay as they are.
TEST(ImageRules, APastedPictureKeepsItsLongerSideWithinTheLimit) {
    struct Case {
        QSize in, out;
    };
    for (const Case& c : {Case{{4000, 1000}, {2000, 500}}, Case{{1500, 1500}, {1500, 1500}},
                          Case{{2000, 2000}, {2000, 2000}}, Case{{1000, 3001}, {666, 2000}},
                          Case{{2001, 3}, {2000, 2}}, Case{{0, 0}, {0, 0}}}) {
        EXPECT_EQ(LimitedImageSize(c.in), c.out) << c.in.width() << "x" << c.in.height();
    }
}

TEST(ImageRules, ThePreviewShowsSmallImagesAtTheirSizeAndReshapesTheBoxForLargeOnes) {
    const QRect box(0, 0, 837, 600);
    const TPreviewFit small = FitPreview(box, {200, 100});
    EXPECT_FALSE(small.Stretched);
    EXPECT_EQ(small.Area.size(), QSize(200, 100));
    EXPECT_EQ(small.Area.center(), box.center());

    // The image's proportions are not kept. The expected 279 is 837 * 1000 / (1000 + 2000), and
    // the 150 of the wide image is 600 * 1000 / (3000 + 1000); the longer side fills the box.
    const TPreviewFit tall = FitPreview(box, {1000, 2000});
    EXPECT_TRUE(tall.Stretched);
    EXPECT_EQ(tall.Area.width(), 279);
    EXPECT_EQ(tall.Area.height(), 600);
    EXPECT_EQ(tall.Area.left(), (837 - 279) / 2);

    const TPreviewFit wide = FitPreview(box, {3000, 1000});
    EXPECT_EQ(wide.Area.width(), 837);
    EXPECT_EQ(wide.Area.height(), 150);
    EXPECT_EQ(wide.Area.top(), 225);

    const TPreviewFit square = FitPreview(box, {900, 900});
    EXPECT_EQ(square.Area.size(), QSize(600, 600));
}

TEST(ImageRules, TheDataUrlIsOneLineOfStandardBase64) {
    EXPECT_EQ(JpegDataUrl(QByteArray("\xff\xd8\xff\xfe", 4)), "data:image/jpeg;base64,/9j//g==");
    // 100 bytes make 136 characters, longer than the 76 at which MIME encoders break lines.
    EXPECT_EQ(JpegDataUrl(QByteArray(100, 'a')).count('\n'), 0);
}

}  // namespace
