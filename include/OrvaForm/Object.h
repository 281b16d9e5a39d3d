#pragma once
// Base of every public class: shared ownership, a type name, creation by name.
//
//   auto form = OrvaForm::Create<CInlineForm>();
//   form->TypeName() == u"CInlineForm";
//   auto same = OrvaForm::CreateObject(u"OrvaForm.CInlineForm");   // by name
//
// Public objects live in std::shared_ptr; back-references that must not own
// are std::weak_ptr and read as null once their target is gone.

#include <functional>
#include <memory>
#include <utility>

#include "OrvaForm/Text.h"

namespace OrvaForm {

// Base of every public class.
class Object : public std::enable_shared_from_this<Object> {
 public:
  virtual ~Object() = default;
  // The class name without the library prefix, e.g. u"CUsrStatKey".
  virtual Text TypeName() const = 0;

 protected:
  Object() = default;
  // Copies only what the derived class copies.
  Object(const Object&) = default;
  Object& operator=(const Object&) = default;  // as the copy
};

using ObjectPtr = std::shared_ptr<Object>;

// Makes a public object; the only way callers create one.
template <class T, class... Args>
std::shared_ptr<T> Create(Args&&... args) {
  return std::make_shared<T>(std::forward<Args>(args)...);
}

// Casts an object reference to a class; null when it is not of that class.
template <class T>
std::shared_ptr<T> As(const ObjectPtr& object) {
  return std::dynamic_pointer_cast<T>(object);
}

// Makes one object of a registered class (see RegisterClass).
using ObjectFactory = std::function<ObjectPtr()>;

// Registers a class under "OrvaForm.<name>"; a second registration of the
// same name replaces the first. The library registers its own classes.
void RegisterClass(TextView progId, ObjectFactory factory);
// Creates an object by its name ("OrvaForm.CInlineForm", without regard to
// case). Throws Error(InvalidArgument) for a name nobody registered, and for
// classes callers cannot create.
ObjectPtr CreateObject(TextView progId);
// True when a class of that name can be created.
bool IsClassRegistered(TextView progId);

}  // namespace OrvaForm
