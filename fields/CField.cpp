/*
 * Supplies the neutral behaviour of a form field: these base versions answer false or an empty
 * text and ignore what they are given. The ParentXxx helpers ask the owning parameter through a
 * weak link, so a field does not keep its parameter alive. Without a parameter they answer true
 * for the two enable questions and an empty text for shortcut and key.
 */
#include "OrvaForm/CField.h"

#include "OrvaForm/CParam.h"

namespace OrvaForm {

bool CField::Enable() const { return false; }
bool CField::EnableASCII() const { return false; }
Text CField::ShortCut() const { return {}; }
void CField::Format(TextView) {}
Text CField::Format() const { return {}; }
bool CField::Visible() const { return false; }
Text CField::GetFormated() const { return {}; }
Text CField::GetValue() const { return {}; }
Text CField::SetValue(TextView) { return {}; }
Text CField::GetDisplay() const { return {}; }

bool CField::InitByAggregat(TextView, const std::shared_ptr<CParam>&, const std::shared_ptr<TechHandler>&,
                            const std::shared_ptr<CMessageQueue>&, TextView) {
  return false;
}

void CField::Parent(const std::shared_ptr<CParam>&) {}
Text CField::SetDisplay(TextView) { return {}; }

// Yields a bare CField; neither state nor parent link is carried over.
std::shared_ptr<CField> CField::Clone() const { return Create<CField>(); }

bool CField::ParentEnable() const {
  const auto parent = parent_.lock();
  return parent ? parent->EnableResult() : true;
}

bool CField::ParentEnableASCII() const {
  const auto parent = parent_.lock();
  return parent ? parent->EnableASCII() : true;
}

Text CField::ParentShortCut() const {
  const auto parent = parent_.lock();
  return parent ? parent->ShortCut() : Text();
}

Text CField::ParentKey() const {
  const auto parent = parent_.lock();
  return parent ? ToUpper(parent->Key()) : Text();
}

}  // namespace OrvaForm
