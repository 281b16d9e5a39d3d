/*
 * Replaces a taught point with the robot's current position once the user has confirmed it. After
 * Init, Fire runs CheckUserTouchUp; a passed check opens the confirmation dialog, a failed one
 * sends the collected messages and raises AnswerEvent at once. OnDialogAnswer then lets the host
 * store the point, updates the log and the master point, and informs the receiver. The check
 * compares the current position with the master by distance, angle and external axes, and
 * ExceedLimit turns each exceeded tolerance into a message. The shared CMoxStruct is released
 * after a check and on destruction.
 */
#include "OrvaForm/CTouchUp.h"

#include <cmath>
#include <filesystem>
#include <string>

#include "OrvaForm/CBasics.h"
#include "OrvaForm/CTools.h"
#include "OrvaForm/Error.h"
#include "platform/FileAccess.h"
#include "touchup/TouchUpCommon.h"

namespace OrvaForm {

namespace {

constexpr char16_t kConfigFile[] = u"HMI\\Config\\Save\\CheckingPosCorrection.DLL.CheckingPosCorrection.Config.cfg";
// Used when the configuration or its entry is missing. If $ABS_ACCUR is TRUE and the factor is
// missing too, the limit becomes 0.0015 * 5 = 0.0075.
constexpr double kDefaultEpsilon = 0.0015;
constexpr double kDefaultAccuracyFactor = 5;

Text Number(int n) { return FromAscii(std::to_string(n)); }

// A library path as the logbook names it: where the path leads on this
// machine is added when it reads otherwise ("C:\VEXO\HMI\x.cfg" is the
// file "C:/VEXO/HMI/x.cfg" below the working directory on a POSIX host).
Text PathForLog(TextView file) {
  // The error_code form reports a failure without throwing, so logging a path cannot abort the
  // check; the name is then logged as given.
  std::error_code ec;
  const std::filesystem::path local = std::filesystem::absolute(platform::HostPath(file), ec);
  if (ec) return Text(file);
  const Text onDisk = FromUtf8(platform::DisplayName(local));
  return onDisk == file ? Text(file) : Text(file) + u" (on this machine " + onDisk + u")";
}

// The tolerance check's message records, as every check step appends them.
void AddErrorMessage(TextView key, TextView module, TextView cause, TextView parameter, std::int32_t number,
                     KeyedCollection<CMsgDataPtr>& collection) {
  auto message = Create<CMsgData>();
  message->DBMessage(key);
  message->DBModule(module);
  message->DBCause(cause);
  message->AddParam(parameter, false);
  message->Message(number);
  collection.Add(message);
}

// The rotation angle in degrees for the cosine of the link between master
// and current orientation. ACos answers -90..0 for a negative cosine, which
// would make a turn of nearly 180 degrees look small; the check needs the
// true angle, 90..180 there. A cosine that rounding put a hair beyond 1 is
// taken as 1.
double RotationAngle(const CMoxStruct& mox, double cosine) {
  constexpr double kRoundingSlack = 1e-9;
  // ACos throws beyond 1, so 1.000000000001 is pulled back to 1 here. A value further out is left
  // alone and still ends in that error.
  if (std::fabs(cosine) > 1 && std::fabs(cosine) - 1 < kRoundingSlack) cosine = cosine > 0 ? 1 : -1;
  const double angle = mox.ACos(cosine);
  // For a cosine of -0.5 ACos gives -60, and 180 - 60 = 120 is the true angle. The threshold
  // matches the one in ACos, which answers 90 around 0; adding 180 there would give 270.
  return cosine < -0.00001 ? 180 + angle : angle;
}

}  // namespace

// The record is filled in either case; the return value only says whether it names a point.
bool CTouchUpAnswer::Init(bool bIlfIsOpen, bool bTouchup, TextView strPointName, std::int16_t nPointCount,
                          std::int16_t nPointParam, TextView strNewPos, TextView strOldPos) {
  IlfIsOpen(bIlfIsOpen);
  TouchUp(bTouchup);
  PointName(strPointName);
  PointCount(nPointCount);
  PointParam(nPointParam);
  NewPos(strNewPos);
  OldPos(strOldPos);
  return !pointName_.empty();
}

CTouchUp::~CTouchUp() {
  // The host has to be told while host_ still holds it, so the pointer is released last.
  detail::NotifyHostOfEnd(host_);
  ReleaseSharedMoxStruct();
  log_.reset();
  host_.reset();
}

void CTouchUp::Init(TextView strPath, TextView strPointName, TextView strTool, TextView strBase, TextView strIpoMode,
                    std::int16_t nPointParam, std::int16_t nPointCount) {
  path_ = Text(strPath);
  pointName_ = Text(strPointName);
  tool_ = Text(strTool);
  base_ = Text(strBase);
  ipoMode_ = Text(strIpoMode);
  pointParam_ = nPointParam;
  pointCount_ = nPointCount;
}

Clog& CTouchUp::Log() {
  if (!log_) log_ = Create<Clog>();
  return *log_;
}

// Returns true when the confirmation dialog was started, which says nothing yet about the answer.
// After a refusal AnswerEvent is raised before Fire returns, so receivers must be ready for it by
// then.
bool CTouchUp::Fire(TextView szAppTitle, const TechHandlerPtr& TechHandler) {
  host_ = TechHandler;
  appTitle_ = Text(szAppTitle);
  KeyedCollection<CMsgDataPtr> messages;
  if (CheckUserTouchUp(host_, path_, pointName_, messages)) {
    // The callback holds a weak pointer because the sink belongs to this object; a late answer
    // then finds nothing to call.
    std::weak_ptr<CTouchUp> self = std::static_pointer_cast<CTouchUp>(shared_from_this());
    dialog_ = detail::StartConfirmation(
        host_, ilfIsOpen_, sink_,
        [self] {
          if (auto touchUp = self.lock()) touchUp->OnDialogAnswer();
        },
        appTitle_, pointName_, tool_, base_, ipoMode_);
    return dialog_ != nullptr;
  }
  // A check that ended in an exception may have collected no message, in which case the event is
  // the only sign of the refusal.
  for (const auto& [key, message] : messages) detail::SendMessage(message);
  events_.Raise(&CTouchUpEvents::AnswerEvent);
  return false;
}

void CTouchUp::OnDialogAnswer() {
  auto keepAlive = shared_from_this();  // a receiver may drop the caller's last reference
  const std::int16_t answer = dialog_ ? dialog_->Answer() : std::int16_t{-1};
  // Set before the event is raised, so a receiver can already rely on it. A missing dialog gives
  // -1 and counts as a refusal.
  touchUp_ = answer == detail::kAnswerYes;
  dialog_.reset();

  if (touchUp_) {
    const Text word = detail::PointWord(pointCount_, pointParam_);
    auto message = detail::ResultMessage(appTitle_, pointName_);
    if (!host_) {
      detail::SetResult(*message, word, false);
    } else {
      Text newPos, oldPos;
      bool touched = false;
      // The host does the actual touch-up and returns both positions. The taught point is the
      // variable X plus the point name, for P1 path/XP1.
      host_->TouchUpPoint(path_ + u"/X" + pointName_, newPos, oldPos, tool_, base_, ipoMode_, touched);
      detail::SetResult(*message, word, touched);
      // Log, master point and receiver are served only after the host reports success. A failed
      // touch-up is visible in the result message and the event, but the receiver gets no record
      // of it.
      if (touched) {
        detail::LogTouchUp(Log(), word, pointName_);
        detail::UpdateMasterPoint(host_, path_, pointName_, newPos);
        if (answerObject_) {
          auto record = Create<CTouchUpAnswer>();
          record->Init(ilfIsOpen_, true, pointName_, pointCount_, pointParam_, newPos, oldPos);
          answerObject_->AnswerObject(record);
        }
      }
    }
    detail::SendMessage(message);
  } else if (answerObject_) {
    // A declined touch-up is reported as well, with the flag false and both positions empty.
    auto record = Create<CTouchUpAnswer>();
    record->Init(ilfIsOpen_, false, pointName_, pointCount_, pointParam_, u"", u"");
    answerObject_->AnswerObject(record);
  }
  events_.Raise(&CTouchUpEvents::AnswerEvent);
  // The receiver is let go after one answer and has to be set again before another Fire if it is
  // to get records.
  answerObject_.reset();
}

bool CTouchUp::CheckUserTouchUp(const TechHandlerPtr& ctpTechHandler, TextView strFileName, TextView strXPoint,
                                KeyedCollection<CMsgDataPtr>& colMsgData) {
  // Starts as a refusal and turns true only in a branch that allows the touch-up, so an exception
  // from any step below leaves it refused.
  bool result = false;
  try {
    const auto& basics = SharedBasics();
    // A copy: a touch-up that ends while the host answers releases the
    // shared instance, which must stay alive until this check is done.
    const CMoxStructPtr mox = SharedMoxStruct();  // NOLINT(performance-unnecessary-copy-initialization)
    if (basics->ExpertLevel() || !mox->IsUserModeTouchupAllowed(ctpTechHandler, u"UM_TOUCHUP")) {
      result = true;
    } else if (IsGlobalPoint(ctpTechHandler, SharedTools()->GetVexoName(strFileName), u"X" + Text(strXPoint))) {
      AddErrorMessage(u"GlobalPositionTouchUpNotAllowed", detail::kTouchUpModule, appTitle_, strXPoint, 30, colMsgData);
    } else {
      const Text file(strFileName);
      // May write to the program: a point without a master gets one from its taught position here.
      const Text master = mox->GetMasterCoordinates(ctpTechHandler, Variant(file), strXPoint);
      Text actual;
      bool written = false;
      // Tool, base and interpolation mode are written before $POS_ACT is read, so that the actual
      // position is taken with the values this touch-up will use. One failed write skips the
      // remaining ones and leaves actual empty, which ends in the message about missing
      // coordinates.
      ctpTechHandler->WriteVariable(file + u"/$TOOL", tool_, written);
      if (written) {
        written = false;
        ctpTechHandler->WriteVariable(file + u"/$BASE", base_, written);
      }
      if (written) {
        written = false;
        ctpTechHandler->WriteVariable(file + u"/$IPO_MODE", ipoMode_, written);
      }
      if (written) actual = mox->GetCoordinates(ctpTechHandler, u"$POS_ACT");

      if (!master.empty() && !actual.empty()) {
        const CMoxStructPtr frameM = mox->FillFrameStruc(master);
        const CMoxStructPtr frameA = mox->FillFrameStruc(actual);
        // The link is the master frame combined with the inverse of the actual one. Its rotation
        // is therefore the turn between the two orientations.
        CMoxStructPtr link = mox->FillFrameStruc(mox->FrameLink(ctpTechHandler, master, actual));
        const double angle = RotationAngle(*mox, mox->RotAngle(link));
        const double distance = mox->CartesianDist(frameM, frameA);
        // Reuses the link object for the axis differences and leaves link null, so the angle has
        // to be computed before this call.
        const CMoxStructPtr differences = mox->AddExtAxisDistToStruc(link, frameM, frameA);
        const std::int16_t axes = basics->GetExtAxNum(ctpTechHandler);
        result = !ExceedLimit(ctpTechHandler, angle, distance, differences, axes, colMsgData);
      } else if (!actual.empty()) {
        result = true;  // a point without a master yet
      } else {
        AddErrorMessage(u"PointCoordinatesNotAvailable", detail::kTouchUpModule, appTitle_, u"$POS_ACT", 105,
                        colMsgData);
      }
    }
  } catch (const std::exception&) {
    // the check ends with what it reached; the failure itself is not shown
  }
  // Placed after the try block so that it also runs when the check failed.
  ReleaseSharedMoxStruct();
  return result;
}

// Returns true as soon as the collection holds any message, so it must be passed in empty. The
// checks do not stop at the first violation; the user sees all of them together.
bool CTouchUp::ExceedLimit(const TechHandlerPtr& objTechHandler, double dRotAngle, double dCartDist,
                           const CMoxStructPtr& objMoxStruc, std::int16_t nExtAxNum,
                           KeyedCollection<CMsgDataPtr>& colMsgData) {
  if (!objTechHandler) throw Error(ErrorCode::ObjectRequired, "the host object is missing");
  KeyedCollection<Variant> config;
  // Outside the try blocks below: a broken configuration file throws up to CheckUserTouchUp and
  // refuses the touch-up, while a missing one merely leads to the defaults.
  const bool haveConfig = LoadTouchUpConfig(SharedBasics()->InstallationDir() + kConfigFile, config);
  const auto& tools = SharedTools();

  double epsilon = 0;
  try {
    if (!haveConfig) throw Error(ErrorCode::KeyNotFound, "no configuration");
    // An entry that exists but is no number gives 0, unlike a missing entry, which throws and gets
    // the default.
    if (!tools->Str2Double(config.Item(u"Epsilon").ToText(), epsilon)) epsilon = 0;
  } catch (const std::exception&) {
    epsilon = kDefaultEpsilon;
  }
  try {
    Text absolute;
    bool valid = false;
    objTechHandler->ReadVariable(u"$ABS_ACCUR", absolute, u"", valid);
    if (valid && ToUpper(absolute) == u"TRUE") {
      try {
        if (!haveConfig) throw Error(ErrorCode::KeyNotFound, "no configuration");
        std::int16_t factor = 0;
        tools->Str2Int(config.Item(u"FactorAbsolutAccurracy").ToText(), factor);
        epsilon *= factor;
      } catch (const std::exception&) {
        epsilon *= kDefaultAccuracyFactor;
      }
    }
  } catch (const std::exception&) {
    // the accuracy step is skipped when it fails
  }

  // Passing 0 as the fallback means a CARTESIAN_TOL of 0 switches the distance check off. The
  // angle below falls back to epsilon instead when its tolerance is 0.
  if (ToleranceExceeded(objTechHandler, u"CARTESIAN_TOL", dCartDist, 0))
    AddErrorMessage(u"CartesianDistanceOutOfTouchUpRange", detail::kTouchUpModule, appTitle_, pointName_, 103,
                    colMsgData);
  if (ToleranceExceeded(objTechHandler, u"ROTATION_ANGLE", dRotAngle, epsilon))
    AddErrorMessage(u"AngleModificationOutOfTouchUpRange", detail::kTouchUpModule, appTitle_, pointName_, 104,
                    colMsgData);

  if (nExtAxNum > 0) {
    if (!objMoxStruc) throw Error(ErrorCode::ObjectRequired, "the external-axis differences are missing");
    const KeyedCollection<std::int16_t> active = SharedBasics()->GetActiveExtAxes(objTechHandler);
    const KeyedCollection<Text> tolerances = GetExtAxisTolerances(objTechHandler);
    const KeyedCollection<double> distances = GetExtAxisDistances(*objMoxStruc);
    Text list;
    for (std::int32_t i = 1; i <= active.Count(); ++i) {
      // Entries of 0 or less are passed over. The position i in the collection is the axis number,
      // which gives the key such as E2 shared by tolerances and distances.
      if (active.Item(i) <= 0) continue;
      const Text key = u"E" + Number(i);
      // Names are strung together for a single message: axes 1 and 3 give E1E3.
      if (AxisToleranceExceeded(tolerances.Item(key), distances.Item(key), epsilon)) list += key;
    }
    if (!list.empty())
      AddErrorMessage(u"DistanceExternalAxesOutOfTouchUpRange", detail::kTouchUpModule, appTitle_, list, 105,
                      colMsgData);
  }
  return colMsgData.Count() > 0;
}

// Returns false and writes a log entry when there is no document or no Config root; a root with
// unexpected nodes throws instead. The collection is emptied first, so no earlier settings remain.
bool CTouchUp::LoadTouchUpConfig(TextView file, KeyedCollection<Variant>& config) {
  config.Clear();
  const XmlDocumentPtr document = SharedBasics()->LoadXmlDocument(file, false);
  const XmlNode root = document ? document->SelectSingleNode(u"Config") : XmlNode();
  if (root.IsNull()) {
    Log().WriteLog(u"Missing", PathForLog(file) + u" ", u"TP_ORVA", detail::kTouchUpModule, u"10", u"XML-File", 2,
                   static_cast<CLOG_TYPE>(2));
    return false;
  }
  // Every setting is an element of its own; any other node beside them
  // (text, character data, a comment, a processing instruction) is a broken
  // file, which refuses the touch-up rather than being read in part.
  if (!root.SelectNodes(u"node()[not(self::*)]").empty())
    throw Error(ErrorCode::InvalidArgument,
                u"the touch-up configuration " + Text(file) + u" holds a node other than its setting elements");
  // Settings are stored under their element names, which is how ExceedLimit finds Epsilon.
  for (const XmlNode& element : root.ChildElements()) config.Add(element.NodeTypedValue(), element.BaseName());
  return true;
}

// A local declaration takes precedence over a global one of the same name, and a point declared
// nowhere is not global either.
bool CTouchUp::IsGlobalPoint(const TechHandlerPtr& host, TextView module, TextView name) const {
  const auto& basics = SharedBasics();
  return !basics->IsLocalDeclared(host, module, name) && !basics->DeclarationPlace(host, name).empty();
}

// A variable that cannot be read as a number sets no limit. Signs are ignored, so -5 limits like
// 5. With a tolerance of 0, eps takes over: 0.002 exceeds 0.0015, but an eps of 0 means no limit.
bool CTouchUp::ToleranceExceeded(const TechHandlerPtr& host, TextView variable, double x, double eps) const {
  Text value;
  bool valid = false;
  host->ReadVariable(variable, value, u"", valid);
  double tolerance = 0;
  if (!valid || !SharedTools()->Str2Double(value, tolerance)) return false;
  if (tolerance != 0) return std::fabs(x) > std::fabs(tolerance);
  return std::fabs(eps) > 0 && std::fabs(x) > std::fabs(eps);
}

// Differs from ToleranceExceeded when tolerance and eps are both 0: here any movement of the axis
// then counts as exceeding.
bool CTouchUp::AxisToleranceExceeded(TextView text, double x, double eps) const {
  double tolerance = 0;
  if (!SharedTools()->Str2Double(text, tolerance)) return false;
  if (tolerance != 0) return std::fabs(x) > std::fabs(tolerance);
  return std::fabs(x) > std::fabs(eps);
}

KeyedCollection<Text> CTouchUp::GetExtAxisTolerances(const TechHandlerPtr& host) const {
  KeyedCollection<Text> tolerances;
  for (int n = 1; n <= 6; ++n) {
    Text value;
    bool valid = false;
    host->ReadVariable(u"EXTAX_TOL[" + Number(n) + u"]", value, u"", valid);
    // An axis whose tolerance is not valid is left out, and the others keep their own keys, so E3
    // still means axis 3 if E2 is absent.
    if (valid) tolerances.Add(value, u"E" + Number(n));
  }
  return tolerances;
}

// Adds all six axes under the same keys as GetExtAxisTolerances, which lets ExceedLimit pair the
// two collections by name.
KeyedCollection<double> CTouchUp::GetExtAxisDistances(const CMoxStruct& differences) const {
  KeyedCollection<double> distances;
  for (int i = 1; i <= 6; ++i) distances.Add(differences.E(i), u"E" + Number(i));
  return distances;
}

}  // namespace OrvaForm
