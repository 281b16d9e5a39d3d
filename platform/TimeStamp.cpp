/*
 * Supplies the fixed type name that a TimeStamp reports.
 */
#include "OrvaForm/TimeStamp.h"

namespace OrvaForm {

Text TimeStamp::TypeName() const { return u"TimeStamp"; }

}  // namespace OrvaForm
