#pragma once

#include <QLatin1StringView>

// The names stored in the BD folder and in the user's settings, spelt as they are stored.
// Changing one breaks every existing folder or settings file. Each converts to QString.
namespace StoredNames {

using Name = QLatin1StringView;

namespace Tables {
inline constexpr Name databaseName("Davirid"); // the database alias
inline constexpr Name profile("Profil");
inline constexpr Name mechanism("Mexanixm");
inline constexpr Name lock("Lock");
inline constexpr Name attribute("Atribute");
inline constexpr Name item("Davirid");
inline constexpr Name order("Zakaz");
// Newer tables, each in a file of its own, created on an older folder when missing.
inline constexpr Name profileGeometry("ProfilGeom"); // how each profile is built, for the workshop
inline constexpr Name boxSize("ProfilBox");          // each profile's box by the shutter's height
inline constexpr Name orderHistory("ZakazHistory");  // each order's statuses and payments, dated
inline constexpr Name color("Color"); // the colours a profile comes in (in ProfilGeom.db)
} // namespace Tables

// One table per file.
namespace Files {
inline constexpr Name profileFile("Profil.DB");
inline constexpr Name mechanismFile("Mexanixm.db");
inline constexpr Name lockFile("Lock.db");
inline constexpr Name attributeFile("Atribute.db");
inline constexpr Name itemFile("Davirid.DB");
inline constexpr Name orderFile("Zakaz.DB");
inline constexpr Name profileGeometryFile("ProfilGeom.db");
inline constexpr Name boxSizeFile("ProfilBox.db");
inline constexpr Name orderHistoryFile("ZakazHistory.db");
} // namespace Files

namespace Fields {
// Every table has one.
inline constexpr Name id("ID");

// Profile.
inline constexpr Name profileName("PName");
inline constexpr Name profileRetailPrice("PPrice");
inline constexpr Name profileWholesalePrice("PPrice2");
inline constexpr Name profileMaxArea("PMaxSq");
inline constexpr Name profileMaxWidth("PMaxWidth");
inline constexpr Name profileMassPerSquareMetre("PMas");

// Mechanism.
inline constexpr Name mechanismName("MName");
inline constexpr Name mechanismPrice("MPrice");
inline constexpr Name mechanismLoad("MMass");

// Lock.
inline constexpr Name lockName("LName");
inline constexpr Name lockPrice("LPrice");
inline constexpr Name lockComment("LComent");

// Attribute.
inline constexpr Name attributeName("AName");
inline constexpr Name attributePrice("APrice");
inline constexpr Name attributeComment("AComent");
inline constexpr Name attributeIsPercent("APercent");

// Order item.
inline constexpr Name itemOrderId("ZID");
inline constexpr Name itemWidth("RWidth");
inline constexpr Name itemHeight("RHeigth");
inline constexpr Name itemProfile("RProfil");
inline constexpr Name itemMechanism("RMexanizm");
inline constexpr Name itemLock("RLock");
inline constexpr Name itemAttributes("RAtributs");
inline constexpr Name itemPrice("RPrice");
inline constexpr Name itemColor("RColor");
inline constexpr Name itemCostPrice("PSelfPrice");

// Order.
inline constexpr Name orderId("ZID");
inline constexpr Name orderNumber("ZNumber");
inline constexpr Name customerName("ZName");
inline constexpr Name customerAddress("ZAdres");
inline constexpr Name customerTelephone("ZTelephone");
inline constexpr Name orderTakenDate("ZDateIn");
inline constexpr Name orderDueDate("ZDateOut");
inline constexpr Name orderPrice("ZPrice");
inline constexpr Name orderAdvance("ZAvans");
inline constexpr Name orderRemainder("ZOstatok");
inline constexpr Name orderCostPrice("ZSelfPrice");
inline constexpr Name orderDelivery("ZDostavka");

// Profile geometry: the profile's name (as the profile table and the items hold it), then
// whole millimetres.
inline constexpr Name geometryProfile("GProfil");
inline constexpr Name geometrySlatHeight("GSlat");       // the pitch a slat adds to the curtain
inline constexpr Name geometryEndSlatHeight("GEndSlat"); // the bottom slat's height
inline constexpr Name geometryWidthDeduction(
    "GSlatMinus");                                  // a slat is this much shorter than the opening
inline constexpr Name geometryGuideWidth("GGuide"); // the guide rail's width
inline constexpr Name geometryShaftDeduction(
    "GShaftMinus");                              // the shaft is this much shorter than the opening
inline constexpr Name geometryRollIn("GRollIn"); // curtain rolled in the box beyond the opening

// Box sizes: the profile's name, a shutter up to this height (mm) takes a box of this size (mm).
inline constexpr Name boxProfile("BProfil");
inline constexpr Name boxUpToHeight("BHeight");
inline constexpr Name boxBox("BBox");

// An order's history, one row per step: the order's number and what the row is (historyKind:
// a status set, or a payment), when it was written (local time, "yyyy-MM-ddTHH:mm:ss") and by
// which seat (the computer's name). A status row holds the status's code; a payment row the
// day paid, the amount, how (a code: cash, card, transfer) and a note, and once cancelled (the
// row stays) when and by which seat.
inline constexpr Name historyOrder("HZakaz");
inline constexpr Name historyKind("HKind");
inline constexpr Name historyStatus("HStatus");
inline constexpr Name historyWhen("HWhen");
inline constexpr Name historySeat("HSeat");
inline constexpr Name historyPaidOn("HDate");
inline constexpr Name historyAmount("HAmount");
inline constexpr Name historyPaidBy("HHow");
inline constexpr Name historyNote("HNote");
inline constexpr Name historyCancelled("HCancelled");
inline constexpr Name historyCancelWhen("HCancelWhen");
inline constexpr Name historyCancelSeat("HCancelSeat");
// Colours: the name (as an item's RColor keeps it) and the surcharge in per cent of the price.
inline constexpr Name colorName("CName");
inline constexpr Name colorSurcharge("CPercent");

// Computed by queries.
inline constexpr Name registerRemainder("Ostatok");
inline constexpr Name maxOrderNumber("MAX OF ZNumber");
} // namespace Fields

namespace Indexes {
inline constexpr Name profileById("ProfilIndex1");
inline constexpr Name profileByName("INDName");
inline constexpr Name profileByMaxWidth("ProfilMaxWidth");
inline constexpr Name itemsByOrder("_tamzid");
// The order register: newest first, a date range.
inline constexpr Name ordersByNumber("ZakazNumber");
inline constexpr Name ordersByDate("ZakazDateIn");
inline constexpr Name geometryByProfile("ProfilGeomProfil");
inline constexpr Name boxByProfile("ProfilBoxProfil");
inline constexpr Name historyByOrder("ZakazHistoryOrder");
} // namespace Indexes

// Query parameters.
namespace Params {
inline constexpr Name width("Width");
inline constexpr Name area("Sq");
inline constexpr Name load("Mass");
inline constexpr Name orderId("ZID");
inline constexpr Name id("ID");
inline constexpr Name price("Price");
} // namespace Params

// The user's settings: the key, and the values under it.
namespace Settings {
inline constexpr Name organization("SoftWare");
inline constexpr Name application("Davirid");
inline constexpr Name registryKey("HKEY_CURRENT_USER\\SoftWare\\Davirid");
inline constexpr Name firmName("FirmName");
inline constexpr Name firmAddress("FirmAdres");
inline constexpr Name firmTelephone("Telephone");
inline constexpr Name wholesaleThreshold("Optom");
inline constexpr Name currency("Money");
inline constexpr Name logoFile("imgFileName");
// The database server's connection string; none: the BD folder beside the program.
inline constexpr Name server("Server");
// The main window's place: its normal geometry (a rectangle) and whether it is maximized.
inline constexpr Name windowGeometry("WindowGeometry");
inline constexpr Name windowMaximized("WindowMaximized");
// The last backup of the BD folder: the folder the dated copies go to, and when the last one
// was made (ISO date and time, UTC).
inline constexpr Name backupFolder("BackupFolder");
inline constexpr Name lastBackup("LastBackup");
// The largest discount a salesperson may give, in per cent of the items' sum (empty: no limit).
inline constexpr Name maxDiscount("MaxDiscount");
} // namespace Settings

// The statements of the data module, word for word; lines separated by a line break, as
// Query::sqlText() joins them.
namespace Sql {
inline constexpr Name profileFilter(
    "SELECT PName, PPrice, PPrice2, PMaxWidth, PMaxSq, PMas FROM Profil\n"
    "WHERE (PMaxWidth>=:Width and PMaxSq>=:Sq) or (PMaxSq=0 or PMaxWidth=0)\n"
    "ORDER BY PMaxWidth");
inline constexpr Name mechanismFilter("SELECT MName, MPrice, MMass FROM Mexanixm\n"
                                      "WHERE MMass>=:Mass or MMass=0\n"
                                      "ORDER BY MPrice");
inline constexpr Name locks("SELECT LName, LPrice, LComent FROM Lock");
inline constexpr Name attributes("SELECT AName, APrice, AComent, APercent FROM Atribute");
inline constexpr Name orderItems("SELECT * FROM Davirid WHERE ZID=:ZID");
inline constexpr Name deleteOrderItems("DELETE  FROM Davirid WHERE ZID=:ZID");
inline constexpr Name deleteItem("DELETE FROM Davirid WHERE ID=:ID");
inline constexpr Name changeItemPrice("UPDATE Davirid SET RPrice=:Price WHERE ID=:ID");
inline constexpr Name orders("SELECT * FROM Zakaz");
inline constexpr Name maxOrderNumber("SELECT MAX( ZNumber )\n"
                                     "FROM Zakaz");
} // namespace Sql

} // namespace StoredNames
