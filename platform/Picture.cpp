/*
 * Gives Picture objects their type name, a fixed text.
 */
#include "OrvaForm/Picture.h"

namespace OrvaForm {

Text Picture::TypeName() const { return u"Picture"; }

}  // namespace OrvaForm
