/*
 * Builds, once, the table of components that makes up the wizard window: the form, its side image,
 * the page notebook and the button bar, then each page in turn with its labels and inputs, and
 * last the non-visual components. Small helpers fill in the fixed sizes and parents shared by rows
 * of one kind, and wrappers set the identity, the named control or the described control on a row
 * they are given. Rows the code addresses take their identity from the control namespace.
 * IdentifyTheRest numbers the others from 1000 once every row is in place, and MainFormDesign
 * returns the same built table on every call.
 */
#include "wizard/FormDesign.h"

#include "platform/base/Translate.h"

namespace setup {
namespace {

using K = ControlKind;

// Shorthands for the rows of the table below.
ComponentDesign Heading(std::string_view name, std::string_view page, int width,
                        std::string_view text) {
  // Every heading sits 16 pixels in from the page's top-left corner with a fixed height of 16;
  // only the width varies with the text. Designated initialisers must follow the member order of
  // ComponentDesign, and members left out keep their default.
  return {.name = name,
          .className = "TLabel",
          .kind = K::Label,
          .parent = page,
          .left = 16,
          .top = 16,
          .width = width,
          .height = 16,
          .text = text,
          .heading = true};
}

ComponentDesign Label(std::string_view name, std::string_view page, int left, int top, int width,
                      int height, std::string_view text, bool wraps = false) {
  // A label wraps only when asked; the multi-line labels below pass true together with a height of
  // 33, 41 or 57 to make room for the extra lines.
  return {.name = name,
          .className = "TLabel",
          .kind = K::Label,
          .parent = page,
          .left = left,
          .top = top,
          .width = width,
          .height = height,
          .text = text,
          .wraps = wraps};
}

ComponentDesign Radio(std::string_view name, std::string_view page, int left, int top, int width,
                      std::string_view text, int tabOrder, bool visible = true,
                      bool checked = false) {
  // Radio buttons share a height of 17; visible defaults to true and checked to false, so a page's
  // default choice passes both explicitly.
  return {.name = name,
          .className = "TRadioButton",
          .kind = K::RadioButton,
          .parent = page,
          .left = left,
          .top = top,
          .width = width,
          .height = 17,
          .text = text,
          .tabOrder = tabOrder,
          .visible = visible,
          .checked = checked};
}

ComponentDesign Page(std::string_view identifier) {
  // Each page is parented to Notebook1 and given the notebook's own 406 by 352 size, so it fills
  // it exactly; the page's identifier also serves as its text.
  return {.name = identifier,
          .className = "TPage",
          .kind = K::Page,
          .parent = "Notebook1",
          .left = 0,
          .top = 0,
          .width = 406,
          .height = 352,
          .text = identifier};
}

ComponentDesign Button(ControlId id, ControlRole role, std::string_view name, int left,
                       std::string_view text, int tabOrder) {
  // Buttons sit 8 pixels from the top of the button bar; at 25 high they leave 7 pixels below them
  // inside the bar's 40.
  return {.id = id,
          .name = name,
          .className = "TButton",
          .kind = K::Button,
          .parent = "JvSpeedBar1",
          .left = left,
          .top = 8,
          .width = 75,
          .height = 25,
          .text = text,
          .tabOrder = tabOrder,
          .role = role};
}

// A row of the table with the identity the code addresses it by.
ComponentDesign Identified(ControlId id, ComponentDesign design) {
  // Overwrites whatever id the row carried; the helpers wrapped here never set one, so nothing is
  // lost.
  design.id = id;
  return design;
}

// A label tied to the control it names.
ComponentDesign Naming(std::string_view control, ComponentDesign label) {
  // The control is given by its row name, as with InstallDrive and PROXY_SERVER below.
  label.focusControl = control;
  return label;
}

// A label that explains the control above it.
ComponentDesign Describing(std::string_view control, ComponentDesign label) {
  // As with Naming, the control is referred to by row name, here rbSERVER and rbWORKSTATION.
  label.describedControl = control;
  return label;
}

// Every row that code does not address gets an identity of its own, past the named ones.
void IdentifyTheRest(FormResource& form) {
  // Numbering starts at 1000 to stay clear of the hand-set identities in the control namespace,
  // the highest of which is 62. Rows are numbered in table order: Image1 gets 1000, the page
  // SelectTaal 1001 and its heading Label22 1002. A row counts as unnumbered when its id equals a
  // value-initialised ControlId.
  int next = 1000;
  for (auto& c : form.components)
    if (c.id == ControlId{}) c.id = ControlId{next++};
}

FormResource Build() {
  FormResource form;
  auto& c = form.components;
  c.push_back({.id = control::kForm,
               .name = "frmMain",
               .className = "TfrmMain",
               .kind = K::Form,
               .parent = "",
               .width = 535,
               .height = 392,
               .text = N_("Programma - Setup")});
  // Image1 is 129 wide and as tall as the notebook; the notebook's left of 129 starts right after
  // it, and 129 + 406 gives the form's width of 535.
  c.push_back({.name = "Image1",
               .className = "TImage",
               .kind = K::Image,
               .parent = "frmMain",
               .width = 129,
               .height = 352});
  c.push_back({.id = control::kPages,
               .name = "Notebook1",
               .className = "TNotebook",
               .kind = K::Notebook,
               .parent = "frmMain",
               .left = 129,
               .width = 406,
               .height = 352,
               .tabOrder = 0,
               .role = ControlRole::PageContainer});
  // The bar starts at 352, where the image and the notebook end, and its 40 pixels bring the total
  // to the form's height of 392.
  c.push_back({.id = control::kButtonBar,
               .name = "JvSpeedBar1",
               .className = "TJvSpeedBar",
               .kind = K::ButtonBar,
               .parent = "frmMain",
               .top = 352,
               .width = 535,
               .height = 40,
               .tabOrder = 1});
  c.push_back(
      Button(control::kCancel, ControlRole::CancelButton, "btCANCEL", 8, N_("&Annuleer"), 0));
  // Next and Finish share the same spot at left 456; with a width of 75, each ends at 531, inside
  // the bar's 535.
  c.push_back(Button(control::kNext, ControlRole::NextButton, "btNEXT", 456, N_("Volgende >"), 1));
  c.push_back(
      Button(control::kFinish, ControlRole::FinishButton, "btFINISH", 456, N_("Voltooien"), 2));

  c.push_back(Page("SelectTaal"));
  c.push_back(Heading("Label22", "SelectTaal", 116, N_("Programma Setup")));
  c.push_back(Identified(control::kLanguagePrompt,
                         Label("Label1", "SelectTaal", 16, 64, 57, 13, N_("Kies uw taal"))));
  // Dutch is the only language checked by default. Dutch and French are shown at left 32, while
  // German, English, Italian and Spanish are built hidden in a second column at left 240.
  c.push_back(Identified(control::kDutch, Radio("rbNEDERLANDS", "SelectTaal", 32, 96, 113,
                                                N_("Nederlands"), 0, true, true)));
  c.push_back(Identified(control::kFrench,
                         Radio("rbFRANS", "SelectTaal", 32, 120, 113, N_("Français"), 1)));
  c.push_back(Identified(control::kGerman,
                         Radio("rbDUITS", "SelectTaal", 240, 144, 113, N_("Deutsch"), 2, false)));
  c.push_back(Identified(control::kEnglish,
                         Radio("rbENGELS", "SelectTaal", 240, 168, 113, N_("English"), 3, false)));
  c.push_back(Identified(control::kItalian, Radio("rbITALIAANS", "SelectTaal", 240, 192, 113,
                                                  N_("Italiano"), 4, false)));
  c.push_back(Identified(control::kSpanish,
                         Radio("rbSPAANS", "SelectTaal", 240, 216, 113, N_("Espagnol"), 5, false)));

  c.push_back(Page("Start"));
  c.push_back(Identified(control::kWelcome, Heading("Label2", "Start", 244,
                                                    N_("Welkom bij het installatie programma "))));
  c.push_back(Label("Label3", "Start", 16, 64, 377, 33,
                    N_("Deze routine zal het bestelprogramma op uw computer installeren. Kies voor "
                       "Volgende om door te gaan."),
                    true));

  c.push_back(Page("Locatie"));
  c.push_back(Heading("Label5", "Locatie", 47, N_("Locatie")));
  c.push_back(
      Naming("InstallDrive",
             Label("Label6", "Locatie", 16, 64, 315, 13,
                   N_("Selecteer een schijf waarop u het programma wenst te installeren"))));
  c.push_back({.id = control::kInstallDrive,
               .name = "InstallDrive",
               .className = "TJvDriveCombo",
               .kind = K::DriveList,
               .parent = "Locatie",
               .left = 16,
               .top = 96,
               .width = 313,
               .height = 22,
               .tabOrder = 0});

  c.push_back(Page("ProxySettings"));
  c.push_back(Heading("Label18", "ProxySettings", 116, N_("Proxy Instellingen")));
  c.push_back(Label(
      "Label19", "ProxySettings", 16, 64, 385, 41,
      N_("Het installatie programma zal de nodige componenten downloaden en installeren."), true));
  // The firewall warning needs both a red look and an identity, so it is built as a variable and
  // both members are set before it is added, instead of going through Identified.
  auto firewall = Label("Label23", "ProxySettings", 16, 112, 363, 41,
                        N_("Het installatie programma vereist hiervoor toegang tot het internet .  "
                           "Schakel eventueel uw firewall programma uit."),
                        true);
  firewall.red = true;
  firewall.id = control::kFirewallWarning;
  c.push_back(firewall);
  c.push_back(Label("Label24", "ProxySettings", 16, 160, 369, 41,
                    N_("Indien u over een proxyserver beschikt kan u hier de gegevens ingeven."),
                    true));
  // The tab orders 0 to 2 follow the page's inputs from top to bottom: the check box, the address
  // and the port.
  c.push_back({.id = control::kUseProxy,
               .name = "PROXY_USE",
               .className = "TCheckBox",
               .kind = K::CheckBox,
               .parent = "ProxySettings",
               .left = 16,
               .top = 200,
               .width = 217,
               .height = 17,
               .text = N_("Een proxyserver gebruiken"),
               .tabOrder = 0});
  c.push_back(
      Naming("PROXY_SERVER", Label("Label20", "ProxySettings", 16, 232, 28, 13, N_("Adres"))));
  c.push_back({.id = control::kProxyServer,
               .name = "PROXY_SERVER",
               .className = "TEdit",
               .kind = K::Edit,
               .parent = "ProxySettings",
               .left = 56,
               .top = 232,
               .width = 321,
               .height = 21,
               .tabOrder = 1});
  c.push_back(
      Naming("PROXY_POORT", Label("Label21", "ProxySettings", 16, 256, 26, 13, N_("Poort"))));
  c.push_back({.id = control::kProxyPort,
               .name = "PROXY_POORT",
               .className = "TJvValidateEdit",
               .kind = K::NumericEdit,
               .parent = "ProxySettings",
               .left = 56,
               .top = 256,
               .width = 49,
               .height = 21,
               .tabOrder = 2});

  c.push_back(Page("InstallMain"));
  // Here a heading, not a plain label, names the progress bar through Naming.
  c.push_back(Naming("ProgressBar", Heading("Label14", "InstallMain", 80, N_("Vooruitgang"))));
  c.push_back(Label("Label15", "InstallMain", 16, 64, 84, 13, N_("Even geduld aub.")));
  c.push_back(Identified(control::kProgressText,
                         Label("Label16", "InstallMain", 16, 96, 260, 13,
                               N_("De componenten worden gedownload en geïnstalleerd"))));
  c.push_back({.id = control::kProgressBar,
               .name = "ProgressBar",
               .className = "TProgressBar",
               .kind = K::ProgressBar,
               .parent = "InstallMain",
               .left = 16,
               .top = 128,
               .width = 369,
               .height = 17});

  c.push_back(Page("Data"));
  c.push_back(Heading("Label9", "Data", 135, N_("Gegevens installeren")));
  c.push_back(Identified(control::kDataOnThisPc,
                         Radio("rbSERVER", "Data", 40, 48, 345,
                               N_("Installeer de gegevens op de PC"), 0, true, true)));
  // Each radio choice on this page has a label beneath it, indented to 64, that describes it.
  c.push_back(Describing("rbSERVER", Label("Label11", "Data", 64, 72, 181, 13,
                                           N_("Installeer een leeg gegevens bestand"))));
  c.push_back(Identified(control::kNoData, Radio("rbWORKSTATION", "Data", 40, 96, 353,
                                                 N_("Installeer GEEN gegevens."), 1)));
  c.push_back(
      Describing("rbWORKSTATION",
                 Label("Label10", "Data", 64, 120, 279, 33,
                       N_("De gegevens zijn aanwezig of  staan op een andere PC/Server"), true)));
  c.push_back(Naming("GegevensLocatie",
                     Label("Label12", "Data", 16, 264, 124, 13, N_("Locatie voor de gegevens"))));
  // The directory edit starts with its own name as its text.
  c.push_back({.id = control::kDataLocation,
               .name = "GegevensLocatie",
               .className = "TJvDirectoryEdit",
               .kind = K::DirectoryEdit,
               .parent = "Data",
               .left = 16,
               .top = 288,
               .width = 377,
               .height = 21,
               .text = N_("GegevensLocatie"),
               .tabOrder = 2});

  c.push_back(Page("InstallData"));
  c.push_back(Heading("Label17", "InstallData", 137, N_("Gegevens Installeren")));
  c.push_back(Label("Label25", "InstallData", 16, 64, 80, 13, N_("Even geduld aub")));
  c.push_back(
      Label("Label26", "InstallData", 16, 96, 166, 13, N_("De gegevens worden geïnstalleerd")));

  c.push_back(Page("Einde"));
  c.push_back(Heading("Label7", "Einde", 121, N_("Installatie voltooid")));
  c.push_back(Label("Label8", "Einde", 16, 64, 377, 57,
                    N_("Deze routine heeft met succes het bestelprogramma op uw computer "
                       "geïnstalleerd. Klik op Voltooien om af te sluiten."),
                    true));

  c.push_back(Page("Abort"));
  c.push_back(Heading("Label27", "Abort", 164, N_("Installatie is niet voltooid")));
  c.push_back(Label("Label28", "Abort", 16, 64, 361, 33,
                    N_("Het programma is niet succesvol geïnstalleerd op uw PC. Het progamma zal "
                       "mogelijk niet correct werken."),
                    true));
  c.push_back(
      Label("Label30", "Abort", 16, 112, 172, 13, N_("Voer de installatie later opnieuw uit.")));
  c.push_back(
      Label("Label29", "Abort", 16, 184, 360, 13,
            N_("Neem contact op met Dravik BVBA indien het probleem zich blijft voordoen.")));

  // The non-visual components set no place or size; like the other unaddressed rows, they get
  // their identities from IdentifyTheRest.
  c.push_back(
      {.name = "IdHTTP", .className = "TIdHTTP", .kind = K::NonVisual, .parent = "frmMain"});
  c.push_back(
      {.name = "ZipMaster", .className = "TZipMaster", .kind = K::NonVisual, .parent = "frmMain"});
  c.push_back(
      {.name = "ShellLink", .className = "TShellLink", .kind = K::NonVisual, .parent = "frmMain"});
  // Must run after the last row is added; a row pushed later would keep the empty identity.
  IdentifyTheRest(form);
  return form;
}

}  // namespace

const FormResource& MainFormDesign() {
  // A function-local static: the table is built on the first call, only once even with concurrent
  // callers, and every caller gets a reference to that one object.
  static const FormResource form = Build();
  return form;
}

}  // namespace setup
