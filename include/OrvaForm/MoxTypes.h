#pragma once
// Classes of the robot language's reserved words and operators, as the
// keyword and operator lookups of CTools report them (IsMOXToken,
// IsMOXOperator hand the value back as a 16-bit integer).
//
//   std::int16_t type = 0;
//   tools->IsMOXToken(u"ptp", type);      // true, type == MOX_TOKEN_TYPE::INST
//   tools->IsMOXOperator(u"and", type);   // true, type == MOX_OP_TYPE::LOG_OP

#include <cstdint>

namespace OrvaForm {

// Kind of a reserved word.
enum class MOX_TOKEN_TYPE : std::int32_t {
  CMD = 1,   // commands (ADJUST, COPY, RUN, ...)
  CON = 2,   // constants (TRUE, FALSE, C_DIS, ...)
  INST = 3,  // instructions (PTP, LIN, IF, WAIT, ...)
  OPR = 4,   // operator words (AND, B_OR, NOT, ...)
  DTYP = 5,  // simple data types (BOOL, INT, REAL, ...)
  STYP = 6,  // structure types (AXIS, E6POS, FRAME, ...)
  PRM = 7,   // parts of instructions (THEN, ELSE, ENDIF, "!", ...)
  NYI = 8,   // reserved, not yet in use (FORMAT, SAVE, ...)
  DEF = 9,   // program and function definitions (DEF, DEFDAT, DEFFCT)
  DEC = 10,  // declarations (DECL, STRUC, ENUM, ...)
};

// Kind of an operator.
enum class MOX_OP_TYPE : std::int32_t {
  ARI_OP = 1,  // + - * /
  LOG_OP = 2,  // NOT AND OR EXOR
  CMP_OP = 3,  // == < > <= >= <>
  BIN_OP = 4,  // B_NOT B_AND B_OR B_EXOR
  GEO_OP = 5,  // : (geometric composition)
};

// The value of an enumerator as the lookups hand it out.
constexpr std::int16_t ToInt16(MOX_TOKEN_TYPE type) { return static_cast<std::int16_t>(type); }
constexpr std::int16_t ToInt16(MOX_OP_TYPE type) { return static_cast<std::int16_t>(type); }

}  // namespace OrvaForm
