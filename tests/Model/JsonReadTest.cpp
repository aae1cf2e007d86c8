/*
 * Exercises the strict JSON readers that the model types' conversions are tested against through
 * JsonError. Tables of JSON texts give the accepted values and the refused ones for scalars; later
 * tests add keys, arrays and error messages. No conversion between kinds is allowed, apart from an
 * integer read as a double, and a number that does not fit fails instead of wrapping.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Model/JsonRead.h"

namespace qm {
namespace {

using nlohmann::json;

// One JSON text and what it converts to, or nullopt when it must fail.
template <class T>
struct ConversionCase {
    std::string text;
    std::optional<T> expected;
};

// Callers name T explicitly, since it cannot be deduced from a braced list. Parsing happens
// outside the expectations, so each text must be valid JSON and a refusal can come only from the
// reader. An exception of another type than JsonError also fails the case.
template <class T>
void expectConversions(const std::vector<ConversionCase<T>>& cases) {
    for (const auto& c : cases) {
        const json value = json::parse(c.text);
        if (c.expected) {
            EXPECT_EQ(readValue<T>(value), *c.expected) << c.text;
        } else {
            EXPECT_THROW(readValue<T>(value), JsonError) << c.text;
        }
    }
}

TEST(JsonReadTest, UnsignedThirtyTwoBitIntegersAreChecked) {
    // 4294967296 is one past the maximum and would wrap to 0 in an unchecked cast, as -1 would
    // wrap to 4294967295. 1.0 and 1e3 are whole numbers, but the parser stores them as floating
    // point, so they are refused.
    expectConversions<std::uint32_t>({
        {"0", 0u},
        {"4294967295", 4294967295u},
        {"4294967296", std::nullopt},
        {"-1", std::nullopt},
        {"true", std::nullopt},
        {"false", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"\"7\"", std::nullopt},
        {"null", std::nullopt},
        {"[1]", std::nullopt},
    });
}

TEST(JsonReadTest, SignedIntegersAreChecked) {
    expectConversions<std::int32_t>({
        {"-2147483648", INT32_MIN},
        {"2147483647", INT32_MAX},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"true", std::nullopt},
        {"2.5", std::nullopt},
    });
    // 9223372036854775808 is 2^63, which the parser can still hold as an unsigned 64-bit integer.
    // It therefore arrives as a valid number, and the reader itself has to notice that it exceeds
    // the signed range.
    expectConversions<std::int64_t>({
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", std::nullopt},
    });
}

TEST(JsonReadTest, OtherScalarsMustHaveTheirOwnType) {
    // The large integer is 2^64 - 1, which a double cannot hold exactly; it rounds to 2^64, just
    // as the expected literal does.
    expectConversions<double>({
        {"1", 1.0},
        {"-2.5", -2.5},
        {"18446744073709551615", 18446744073709551615.0},
        {"true", std::nullopt},
        {"\"1.5\"", std::nullopt},
        {"null", std::nullopt},
    });
    expectConversions<bool>({
        {"true", true},
        {"false", false},
        {"1", std::nullopt},
        {"\"true\"", std::nullopt},
    });
    expectConversions<std::string>({
        {"\"text\"", std::string("text")},
        {"\"\"", std::string()},
        {"1", std::nullopt},
        {"null", std::nullopt},
        {"{}", std::nullopt},
    });
}

TEST(JsonReadTest, ValuesBuiltInCodeConvertLikeParsedOnes) {
    // The library stores a non-negative number parsed from text as unsigned, but one built from an
    // int as signed. The range check has to work for both storage kinds.
    EXPECT_EQ(readValue<std::uint32_t>(json(5)), 5u);
    EXPECT_THROW(readValue<std::uint32_t>(json(-5)), JsonError);
    // Widening before the addition matters: in 32 bits the sum would wrap to 0, a value that reads
    // without error.
    EXPECT_THROW(readValue<std::uint32_t>(json(static_cast<std::int64_t>(UINT32_MAX) + 1)), JsonError);
}

TEST(JsonReadTest, RequiredAndOptionalKeys) {
    // Null counts as absent: nullopt for an optional key, an error for a required one. A value of
    // the wrong type throws even when the key is optional, and so does looking up a key in
    // something that is not an object.
    const json object = json::parse(R"({"name": "Notes", "count": 3, "nothing": null, "extra": [1, 2]})");
    EXPECT_EQ(readRequired<std::string>(object, "name"), "Notes");
    EXPECT_EQ(readOptional<std::uint32_t>(object, "count"), 3u);
    EXPECT_EQ(readOptional<std::string>(object, "absent"), std::nullopt);
    EXPECT_EQ(readOptional<std::string>(object, "nothing"), std::nullopt);

    EXPECT_THROW(readRequired<std::string>(object, "absent"), JsonError);
    EXPECT_THROW(readRequired<std::string>(object, "nothing"), JsonError);
    EXPECT_THROW(readOptional<std::string>(object, "count"), JsonError);
    EXPECT_THROW(readRequired<std::string>(json::array(), "name"), JsonError);
    EXPECT_THROW(readOptional<std::string>(json("text"), "name"), JsonError);
}

TEST(JsonReadTest, ArraysConvertEveryElement) {
    EXPECT_EQ(readValue<std::vector<std::uint32_t>>(json::parse("[1, 2, 3]")),
              (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_TRUE(readValue<std::vector<std::string>>(json::parse("[]")).empty());
    // One bad element fails the whole array; it is neither skipped nor replaced.
    EXPECT_THROW(readValue<std::vector<std::uint32_t>>(json::parse("[1, true]")), JsonError);
    EXPECT_THROW(readValue<std::vector<std::uint32_t>>(json::parse("{}")), JsonError);
}

TEST(JsonReadTest, FailuresNameWhereTheyHappened) {
    const json object = json::parse(R"({"ids": [1, 2, -3]})");
    try {
        (void)readRequired<std::vector<std::uint32_t>>(object, "ids");
        FAIL() << "a negative number must not read as unsigned";
    } catch (const JsonError& error) {
        // The message runs from the outside in: the key, the zero-based index, then the reason.
        // Here -3 is the third element, hence [2].
        EXPECT_STREQ(error.what(), "ids: [2]: expected an unsigned 32-bit integer");
    }
    // FAIL records the failure and returns rather than throwing, so the catch below cannot swallow
    // it.
    try {
        (void)readRequired<bool>(object, "flag");
        FAIL() << "a missing key must fail";
    } catch (const JsonError& error) {
        EXPECT_STREQ(error.what(), "flag: required key is missing");
    }
}

}  // namespace
}  // namespace qm
