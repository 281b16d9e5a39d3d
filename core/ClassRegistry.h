#pragma once
// Registers every public class of the library under its name, once. Defined
// with the table of classes in library/ClassTable.cpp.

namespace OrvaForm {
void RegisterLibraryClasses();
}
