// Registrations of the VOK_CONTROLS family (drawn panel controls), in catalogue order.
#include "catalogue/families/families.h"
#include "modules/graphics/bar_graph.h"
#include "modules/graphics/button_control.h"
#include "modules/graphics/image_background.h"
#include "modules/graphics/list_control.h"
#include "modules/graphics/scroll_bar.h"
#include "modules/graphics/switch_control.h"
#include "modules/graphics/text_control.h"
#include "modules/graphics/vector_shapes.h"

namespace vok::catalogue::families {

namespace {

// Nine panel controls, all registered through Graphics rather than Gui or Dsp. Each id is "Vok"
// plus the control's name and a trailing 1, which differs from the class name (SemListCtrlXP is
// VokListCtrl1), so look modules up by the id as written.
constexpr Registration kParts[] = {
    Graphics<SemListCtrlXP>(L"VokListCtrl1"),
    Graphics<SemScrollCtrlXP>(L"VokScrollCtrl1"),
    Graphics<SemBarGraphCtrlXP>(L"VokBarGraphCtrl1"),
    Graphics<SemButtonCtrlXP>(L"VokButtonCtrl1"),
    Graphics<SemSwitchCtrlXP>(L"VokSwitchCtrl1"),
    Graphics<SemTextCtrlXP>(L"VokTextCtrl1"),
    Graphics<SemImageBackgroundXP>(L"VokImageBackground1"),
    Graphics<SemVectorRectangleXP>(L"VokVectorRectangle1"),
    Graphics<SemVectorEllipseXP>(L"VokVectorEllipse1"),
};

}  // namespace

// Controls() is eleventh in RegisterBundle's list, between Switches and Midi.
Family Controls() { return {"VOK_CONTROLS", kParts}; }

}  // namespace vok::catalogue::families
