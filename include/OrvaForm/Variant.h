#pragma once
// The variant value handed through the library's loosely typed interfaces.
//
// One of: missing (an optional argument left out), empty, boolean, 16-bit or
// 32-bit integer, double, text, object reference, array. Conversions follow
// the robot-controller platform's rules and throw OrvaForm::Error:
//
//   Variant(u"2.5").ToInt16() == 2         // halves round to even
//   Variant(u"3.5").ToInt16() == 4
//   Variant(40000).ToInt16()               // throws Error(Overflow)
//   Variant(u"abc").ToDouble()             // throws Error(TypeMismatch)
//   Variant(true).ToText() == u"TRUE"
//   Variant(0.1).ToText() == u"0.1"        // 15 significant digits, "."
//   LeadingNumber(u" 12 3abc") == 123.0    // blanks inside are skipped
//   IsNumeric(u" -1.5E3 ") == true

#include <cstdint>
#include <memory>
#include <variant>

#include "OrvaForm/BoundedArray.h"
#include "OrvaForm/Object.h"
#include "OrvaForm/Text.h"

namespace OrvaForm {

class Variant;
// An array of values with bounds, as a Variant holds one.
using VariantArray = BoundedArray<Variant>;

// The kinds of value a Variant holds, in the order of its storage.
enum class VariantKind { Missing, Empty, Boolean, Int16, Int32, Double, Text, Object, Array };

// A loosely typed value: empty, boolean, number, text, array or object.
class Variant {
 public:
  // Tag of the value that stands for a left-out argument.
  struct MissingTag {
    friend bool operator==(MissingTag, MissingTag) { return true; }
  };
  // Tag of the empty value.
  struct EmptyTag {
    friend bool operator==(EmptyTag, EmptyTag) { return true; }
  };

  // A default Variant is "missing": an optional argument not given.
  Variant() = default;
  // The missing value, as Variant() makes it.
  static Variant Missing() { return Variant(); }
  // The empty value (no value given, but not left out).
  static Variant Empty();
  // A boolean.
  Variant(bool value) : value_(value) {}
  // A 16-bit whole number.
  Variant(std::int16_t value) : value_(value) {}
  // A 32-bit whole number.
  Variant(std::int32_t value) : value_(value) {}
  // A real number.
  Variant(double value) : value_(value) {}
  // A text.
  Variant(Text value) : value_(std::move(value)) {}
  // A text.
  Variant(TextView value) : value_(Text(value)) {}
  // A text (a u"..." literal).
  Variant(const char16_t* value) : value_(Text(value)) {}
  // A text.
  Variant(char16_t* value) : Variant(static_cast<const char16_t*>(value)) {}
  // Any other pointer would silently become a boolean, so that a narrow or
  // UTF-8 literal ("FLOW", u8"FLOW") would look nothing up: such calls do
  // not compile. Texts go in as u"..." (or Text, FromUtf8(...)), objects as
  // ObjectPtr.
  Variant(const char*) = delete;  // use a u"..." text: a narrow string would become a boolean
  template <class T>
  Variant(T*) = delete;  // use a u"..." text, or an ObjectPtr for an object: a pointer would become a boolean
  // An object (or none).
  Variant(ObjectPtr value) : value_(std::move(value)) {}
  // An array of values.
  Variant(VariantArray value);
  // An array of texts, as an array of text values from the lower bound on.
  Variant(const TextArray& value);

  // What the variant holds.
  VariantKind Kind() const noexcept { return static_cast<VariantKind>(value_.index()); }
  // True for the missing value.
  bool IsMissing() const noexcept { return Kind() == VariantKind::Missing; }
  // True for the empty value.
  bool IsEmpty() const noexcept { return Kind() == VariantKind::Empty; }
  // True for a text.
  bool IsText() const noexcept { return Kind() == VariantKind::Text; }
  // True for an object (or none).
  bool IsObject() const noexcept { return Kind() == VariantKind::Object; }
  // True for an array.
  bool IsArray() const noexcept { return Kind() == VariantKind::Array; }
  // True for boolean, integer and double values.
  bool IsNumber() const noexcept;

  // To text: numbers as the platform prints them ("." decimal point),
  // booleans "TRUE"/"FALSE", empty "". Missing, objects and arrays are a
  // TypeMismatch error.
  Text ToText() const;
  // To integers: doubles and number texts round halves to even; out of
  // range is Overflow; a text that is no number is TypeMismatch; true is -1.
  std::int16_t ToInt16() const;
  // As ToInt16, for 32 bits.
  std::int32_t ToInt32() const;
  // To a real number; a text that is no number is TypeMismatch.
  double ToDouble() const;
  // Booleans: numbers are true when not zero; texts "TRUE"/"FALSE" (any
  // case) or numbers.
  bool ToBool() const;
  // The object, null for empty; any other kind is ObjectRequired.
  ObjectPtr ToObject() const;
  // The array; any other kind is TypeMismatch.
  const VariantArray& ToArray() const;
  // The array's elements converted to text.
  TextArray ToTextArray() const;

  // Exact equality of kind and value.
  friend bool operator==(const Variant& a, const Variant& b);

 private:
  using Storage = std::variant<MissingTag, EmptyTag, bool, std::int16_t, std::int32_t, double, Text, ObjectPtr,
                               std::shared_ptr<VariantArray>>;
  explicit Variant(Storage value) : value_(std::move(value)) {}
  Storage value_;
};

// The numeric test: the whole text (blanks around it allowed) reads as a
// number: optional sign, digits with at most one ".", optional exponent
// (E or D), or &H / &O followed by hexadecimal or octal digits.
bool IsNumeric(TextView text);

// The leading-number reader: blanks, tabs and line feeds anywhere are
// skipped, then the longest prefix that reads as a decimal number (sign,
// digits, ".", exponent) is taken, or &H / &O with hexadecimal or octal
// digits; "" and a text without such a prefix read as 0.
double LeadingNumber(TextView text);

// Reads a whole number text (the numeric test's grammar) as a double;
// throws TypeMismatch when it is none and Overflow when it is outside the
// double range.
double ParseNumber(TextView text);

// Formats a double as the platform prints it: at most 15 significant
// digits, no trailing zeros, "." decimal point; plain notation for
// 1E-4 <= |value| < 1E15 and for 0, else mantissa "E" sign and at least two
// exponent digits ("1E-05", "1.5E+20").
Text FormatDouble(double value);

// Rounds to the nearest whole number, halves to even, and checks the range.
std::int16_t RoundToInt16(double value);
// As RoundToInt16, for 32 bits.
std::int32_t RoundToInt32(double value);

}  // namespace OrvaForm
