// What a field's text reads as, and why it is not wholly that number.
#include "model/field_reading.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "model/read_number.h"

namespace lemvo {
namespace {

// One field text with the value and note expected for it. Values are compared with ==, which takes
// -0 and 0 as equal, so for "-0,25" only the "-0" in the note pins the sign.
struct ReadingCase {
    const char* text;
    float value;
    const char* note;  // "" for a text that reads wholly as its number
};

TEST(FieldReading, SaysWhatATextReadsAsAndWhy) {
    // The comma gets its own note when digits stand on both sides of it: "14,2" does, while "14,"
    // counts as an ignored rest and "  ,5" as no number at all. The last row goes past 19
    // characters with blanks alone, which calls for no note.
    const ReadingCase cases[] = {
        {"14.2", 14.2f, ""},
        {"  -0.25  ", -0.25f, ""},
        {"", 0.0f, ""},
        {"   ", 0.0f, ""},
        {"1e3", 1000.0f, ""},
        {"14.", 14.0f, ""},
        {".5", 0.5f, ""},
        {"14,2", 14.0f, "reads as 14: the decimal separator is '.'"},
        {"-0,25", -0.0f, "reads as -0: the decimal separator is '.'"},
        {"abc", 0.0f, "reads as 0: \"abc\" is not a number"},
        {"  ,5", 0.0f, "reads as 0: \",5\" is not a number"},
        {"-", 0.0f, "reads as 0: \"-\" is not a number"},
        {"14.2 Å", 14.2f, "reads as 14.2: the rest, \" Å\", is ignored"},
        {"1e", 1.0f, "reads as 1: the rest, \"e\", is ignored"},
        {"14,", 14.0f, "reads as 14: the rest, \",\", is ignored"},
        {"1e40", FLT_MAX, "reads as 3.4028235e+38: the number is beyond the largest a field holds"},
        {"-1e400", -FLT_MAX,
         "reads as -3.4028235e+38: the number is beyond the largest a field holds"},
        {"1e-50", 0.0f, "reads as 0: the number is too close to 0 for a field"},
        {"1e-400", 0.0f, "reads as 0: the number is too close to 0 for a field"},
        {"0e-400", 0.0f, ""},
        // The field holds 19 characters: a twentieth digit is not read.
        {"1234567890123456789", 1234567890123456789.0f, ""},
        {"12345678901234567891", 1234567890123456789.0f,
         "reads as 1.234568e+18: only the first 19 characters count"},
        {"1.00000000000000000   ", 1.0f, ""},
    };
    for (const ReadingCase& c : cases) {
        const FieldReading reading = ExplainFieldText(c.text);
        // The explained value must equal what the plain field reading returns, or the note would
        // describe a different number.
        EXPECT_EQ(reading.value, ReadFieldNumber(c.text)) << c.text;
        EXPECT_EQ(reading.value, c.value) << c.text;
        EXPECT_EQ(reading.note, c.note) << c.text;
        EXPECT_EQ(reading.whole, std::string(c.note).empty()) << c.text;
    }
}

TEST(FieldReading, ShortestFloatTextReadsBack) {
    for (const float value : {0.0f, 14.2f, 0.1f, -2.5e-7f, FLT_MAX, 1.0f / 3.0f}) {
        const std::string text = ShortestFloatText(value);
        EXPECT_EQ(ReadNumber(text), value) << text;
        // A text such as "0,0" would still read back as 0, so the comma needs a check of its own.
        EXPECT_EQ(text.find(','), std::string::npos) << text;
    }
    // Reading back alone would also accept "14.1999998" for 14.2f; these two texts demand the
    // short form.
    EXPECT_EQ(ShortestFloatText(14.2f), "14.2");
    EXPECT_EQ(ShortestFloatText(0.1f), "0.1");
}

}  // namespace
}  // namespace lemvo
