/*
 * Builds the demo data set into a QuarvexFixture: a users table, four small projects and, on
 * request, two large generated estimates. addDemoData drives the rest. RIVERSIDE, MAPLE and TOWER
 * go through addEstimate, which adds the project, its phases and locations, then the trade library
 * from the constant tables, then line items whose quantities, hours and costs come from arithmetic
 * on the item index, so every run gives the same numbers. CIVIC adds a 40-library catalogue and
 * picks its codes through scrambled instead. Each builder returns a DemoProject with its counts
 * for the tool's summary.
 */
#include "DemoData.h"

#include "fixtures/QuarvexFixture.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// One phase row; the stage table in levelPhases puts 0 in id only as a filler, and the loop there
// replaces it with the phase's number.
struct Phase {
    int id;
    QString name;
    QString desct;
};

// One product row; category and uom refer to ids added in addTradeLibrary, and rate prices the
// labour cost lines in addLineItem.
struct Product {
    int id, category, uom;
    const char *desct, *exportCode, *type;
    double rate; // per labour hour
};

// One material row; category refers to a category of library 3 or 4, and price multiplies the
// material quantities in addLineItem's cost lines.
struct Material {
    int id, category;
    const char *sku, *desct;
    double price; // per unit
};

// The trade library every demo project except HILL shares: two labour and two material
// libraries. The equipment product is not a labour task and stays out of labour previews.
const Product products[] = {
    {1001, 11, 1, "Set out and fence site", "SETOUT", "L0", 68},
    {1002, 11, 4, "Excavate trench", "EXC", "L0", 72},
    {1003, 12, 4, "Place and finish concrete", "CONC-PL", "L0", 75},
    {1004, 21, 1, "Erect wall frames", "FRAME", "L0", 70},
    {1005, 21, 2, "Fix roof trusses", "TRUSS", "L1", 70},
    {1006, 21, 2, "Hang doors", "DOOR", "L1", 66},
    {1007, 22, 2, "Electrical rough-in", "ELEC-RI", "L0", 88},
    {1008, 23, 2, "Plumbing rough-in", "PLMB-RI", "L0", 92},
    {1009, 21, 3, "Fix plasterboard", "PLB", "L0", 64},
};
// Counts only the array, so indexing modulo this in addLineItem never lands on the equipment
// product.
const int labourProductCount = int(std::size(products));
// Held apart from products so that it is added to the library but is never picked as a line item's
// task or support.
const Product equipment = {1900, 11, 2, "Scaffold hire", "SCAF", "E0", 0};

const Material materials[] = {
    {5001, 31, "TIM-9045", "Pine stud 90x45", 9.8},    {5002, 31, "TRUSS-STD", "Roof truss", 185},
    {5003, 32, "CONC-25", "Concrete 25 MPa", 245},     {5004, 32, "REO-SL82", "Mesh SL82", 98.5},
    {5005, 41, "PNT-LOWS", "Low sheen acrylic", 24.9}, {5006, 42, "TILE-300", "Floor tile 300x300", 3.75},
    {5007, 31, "PLB-10", "Plasterboard 10mm", 16.4},   {5008, 31, "NAIL-75", "Framing nails 75mm", 0.05},
};
// The modulus that cycles addLineItem's two material picks through all eight materials.
const int materialCount = int(std::size(materials));

// Adds everything with fixed ids; category ids pair with library ids (11-12 in 1, 21-23 in 2,
// 31-32 in 3, 41-42 in 4), and the products and materials refer to those categories.
void addTradeLibrary(QuarvexFixture &f)
{
    // The Product.uom values refer to these unit ids.
    f.uom(1, "hr").uom(2, "ea").uom(3, "m2").uom(4, "m3").uom(5, "lm");
    f.library(1, "General Labour", "GL", 1).library(2, "Trades", "TR", 1);
    f.library(3, "Building Materials", "BM", 6).library(4, "Finishes Materials", "FM", 6);
    f.category(11, 1, "Site works", "SITE").category(12, 1, "Concrete", "CONC");
    f.category(21, 2, "Carpentry", "CARP").category(22, 2, "Electrical", "ELEC").category(23, 2, "Plumbing", "PLMB");
    f.category(31, 3, "Timber and board", "TIM").category(32, 3, "Concrete supplies", "CONS");
    f.category(41, 4, "Paint", "PNT").category(42, 4, "Tiles", "TILE");
    for (const Product &p : products)
        f.product(p.id, p.category, p.uom, p.desct, p.exportCode, p.type);
    // The equipment product goes in after the labour products, with the same fields.
    f.product(equipment.id, equipment.category, equipment.uom, equipment.desct, equipment.exportCode, equipment.type);
    for (const Material &m : materials)
        f.material(m.id, m.category, m.sku, m.desct);
}

// Rounds to two decimals, halves away from zero as std::round does: 1.2345 becomes 1.23. Every
// hour and money value below passes through it.
double cents(double value) { return std::round(value * 100) / 100; }

// Line item i of an estimate: a labour task with its own and a supporting trade's hours,
// and two materials.
void addLineItem(QuarvexFixture &f, int i, int phase, int location)
{
    const int id = i + 1;
    const Product &task = products[i % labourProductCount];
    // The support trade is four places on among the nine labour products, so it always differs
    // from the task: i = 0 picks 1001 at 68 an hour with 1005 at 70.
    const Product &support = products[(i + 4) % labourProductCount];
    // (i * 37) % 80 runs 0 to 79, so qty is one of 1.0, 1.5 ... 40.5: i = 0 gives 1.0, i = 1 gives
    // (37 + 2) / 2 = 19.5.
    const double qty = ((i * 37) % 80 + 2) / 2.0;
    // A quarter of qty times 1 to 4 by i % 4: i = 1 gives 19.5 × 0.25 × 2 = 9.75, and support then
    // takes a fifth, 1.95.
    const double hours = cents(qty * 0.25 * (1 + i % 4));
    const double supportHours = cents(hours * 0.2);
    f.lineItem(id, phase, location, task.id, qty, hours, supportHours);

    const Material &first = materials[i % materialCount];
    // The second material is three on from the first of eight, so the two always differ; i = 0
    // takes the pine stud and the SL82 mesh.
    const Material &second = materials[(i + 3) % materialCount];
    // For i = 0 (qty 1.0) these are 1.1 and 1.5, which the cost lines below price at 10.78 and
    // 147.75.
    const double firstQty = cents(qty * 1.1);
    const double secondQty = cents(qty * 0.5 + 1);
    const int costId = 4 * i + 1;
    // Labour lines carry "L" and material lines "C"; each value is quantity times rate or price,
    // rounded: for i = 0 the task line is 0.25 × 68 = 17.
    f.costLine(costId, id, task.id, "L", hours, cents(hours * task.rate));
    f.costLine(costId + 1, id, support.id, "L", supportHours, cents(supportHours * support.rate));
    f.costLine(costId + 2, id, first.id, "C", firstQty, cents(firstQty * first.price));
    f.costLine(costId + 3, id, second.id, "C", secondQty, cents(secondQty * second.price));
}

// Everything addEstimate needs for one project; phases and locations must be non-empty when
// lineItems is above 0, since addEstimate indexes the one and takes a remainder by the size of the
// other.
struct Estimate {
    QString longName, shortName;
    QDateTime modified;
    QVector<Phase> phases;
    QStringList locations;
    int lineItems;
};

// Phases take consecutive blocks of the line items; locations take turns.
DemoProject addEstimate(QuarvexFixture &f, const Estimate &e)
{
    f.project(e.longName, e.shortName, e.modified);
    for (const Phase &p : e.phases)
        f.phase(p.id, p.name, p.desct);
    // Location ids are 1-based positions in e.locations, which the line items' i % size + 1 relies
    // on.
    for (int l = 0; l < e.locations.size(); ++l)
        f.location(l + 1, e.locations[l]);
    // Each estimate adds its own copy of the trade library, with the same ids, after its phases
    // and locations.
    addTradeLibrary(f);
    for (int i = 0; i < e.lineItems; ++i) {
        // The phase index is i × phases / items, in 64 bits so the product cannot overflow int: 30
        // items over 6 phases give items 0-4 to the first phase and 5-9 to the second.
        const qint64 block = qint64(i) * e.phases.size() / e.lineItems;
        addLineItem(f, i, e.phases[int(block)].id, i % e.locations.size() + 1);
    }
    // The cost line count follows from addLineItem's four lines per item.
    return {e.shortName, e.longName, e.lineItems, 4 * e.lineItems};
}

// prefix holds %1 for the number: ("Unit %1", 6) gives "Unit 1" to "Unit 6"; a count below 1 gives
// an empty list.
QStringList numbered(const QString &prefix, int count)
{
    QStringList names;
    for (int n = 1; n <= count; ++n)
        names << prefix.arg(n);
    return names;
}

// QDateTime built from a date and a time defaults to local time.
QDateTime stamp(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

// Three users; the last gives only a login and a display name.
void addUsers(QuarvexFixture &f)
{
    f.user("ESTIMATOR", "Erin Walsh", "Senior Estimator", "0400 100 200", "erin.walsh@example.com");
    f.user("SITE1", "Zoë Fernández", "Site Manager", "0400 300 400", "zoe.fernandez@example.com");
    f.user("ADMIN", "Administrator");
}

// HILL comes whole from the fixture's standardProject; the counts here are written out, not
// counted from what that call adds.
DemoProject addHill(QuarvexFixture &f)
{
    f.standardProject();
    return {"HILL", "Hill Street Offices", 4, 8};
}

DemoProject addSchool(QuarvexFixture &f)
{
    // Thirty items over six phases give five to a phase; the four locations take turns, so Block A
    // gets items 0, 4, 8 and so on, with 120 cost lines in all.
    return addEstimate(f, {"Riverside Primary School",
                           "RIVERSIDE",
                           stamp(2024, 3, 4, 16, 5),
                           {{1, "Site works", "Fencing, sheds and set-out"},
                            {2, "Footings", "Strip footings and slab"},
                            {3, "Frame", "Wall frames, trusses and bracing"},
                            {4, "Services", "Electrical and plumbing rough-in"},
                            {5, "Linings", "Plasterboard and cornice"},
                            {6, "Fit-off", "Doors, hardware and fixtures"}},
                           {"Block A", "Block B", "Hall", "Amenities"},
                           30});
}

DemoProject addTownhouses(QuarvexFixture &f)
{
    // Forty-eight items over five phases split unevenly: phase 101 gets items 0-9, 102 items 10-19
    // and 103 items 20-28.
    return addEstimate(f, {"Maple Court Townhouses",
                           "MAPLE",
                           stamp(2024, 5, 20, 8, 45),
                           {{101, "Slab", "Slab on ground"},
                            {102, "Frame", "Frames and trusses"},
                            {103, "Roof", "Roof cover and gutters"},
                            {104, "Lock-up", "Windows and external doors"},
                            {105, "Fixing", "Internal doors and trim"}},
                           numbered("Unit %1", 6),
                           48});
}

// The library project quarvex keeps beside the estimates; the catalogue query hides it.
DemoProject addReservedLibrary(QuarvexFixture &f)
{
    // Gets the trade library but no phases, locations or line items, hence the zero counts and the
    // reserved flag in the returned row.
    f.project("Master Library", "MASTERLIB", stamp(2023, 11, 2, 9, 0), 1);
    addTradeLibrary(f);
    return {"MASTERLIB", "Master Library", 0, 0, true};
}

// Twenty blocks of ten building stages, one a level: "Establishment 01" ... "Handover 20".
QVector<Phase> levelPhases()
{
    const Phase stages[] = {{0, "Establishment", "Site sheds, hoarding and cranes"},
                            {0, "Piling", "Bored piles and caps"},
                            {0, "Basement", "Walls, slab and waterproofing"},
                            {0, "Structure", "Columns, slabs and cores"},
                            {0, "Facade", "Curtain wall, glazing and sealants"},
                            {0, "Roof", "Plant deck and membrane"},
                            {0, "Services", "Electrical, plumbing and fire, rough-in"},
                            {0, "Linings", "Partitions and ceilings"},
                            {0, "Fit-out", "Joinery, doors and finishes"},
                            {0, "Handover", "Cleaning, defects and commissioning"}};
    QVector<Phase> phases;
    // Ids run 1 to scaledPhaseCount, the stages repeating every ten with a two-digit block number:
    // id 23 is "Basement 03" and id 200 is "Handover 20".
    for (int id = 1; id <= scaledPhaseCount; ++id) {
        const Phase &stage = stages[(id - 1) % 10];
        phases.append(
            {id, QStringLiteral("%1 %2").arg(stage.name).arg((id - 1) / 10 + 1, 2, 10, QLatin1Char('0')), stage.desct});
    }
    return phases;
}

// A fixed scramble of a number, so that the varied estimate picks its codes the same way each time.
quint32 scrambled(quint32 x)
{
    // Only shifts, xors and multiplies on 32 bits with unsigned wrap-around, so equal inputs
    // always give equal outputs; 0 maps to 0, so item 0 of CIVIC gets product 10001 as both task
    // and support.
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    return x ^ (x >> 16);
}

const char *const trades[] = {"Carpentry",   "Concrete",   "Steel",      "Masonry",    "Roofing",
                              "Glazing",     "Electrical", "Plumbing",   "Mechanical", "Fire",
                              "Painting",    "Tiling",     "Joinery",    "Flooring",   "Ceilings",
                              "Landscaping", "Civil",      "Demolition", "Cladding",   "Waterproofing"};
// Twenty trades give 20 labour libraries and 20 material libraries of five categories each, 200
// categories in all.
constexpr int varietyLibraries = int(std::size(trades)); // each for labour and for materials
constexpr int categoriesPerLibrary = 5;
constexpr int varietyProducts = 2000, varietyMaterials = 3000;
// Product ids run 10001-12000 and material ids 20001-23000, clear of the trade library's ids.
constexpr int firstProduct = 10001, firstMaterial = 20001;

// Labour libraries 1-20 and material libraries 21-40, five categories each, and the products
// and materials spread over the categories, with descriptions of varied length.
void addVarietyLibrary(QuarvexFixture &f)
{
    f.uom(1, "hr").uom(2, "ea").uom(3, "m2").uom(4, "m3").uom(5, "lm");
    // Labour categories are ids 1-100 and material categories 101-200: trade l's category c is l ×
    // 5 + c, and its stock category is that plus 100.
    const int categories = varietyLibraries * categoriesPerLibrary;
    for (int l = 0; l < varietyLibraries; ++l) {
        const QString trade = QString::fromLatin1(trades[l]);
        // The first four letters: Carpentry gives library codes CARP-L and CARP-M and category
        // codes CARPL1-CARPL5 and CARPM1-CARPM5.
        const QString code = trade.left(4).toUpper();
        f.library(l + 1, trade + " labour", code + "-L", 1);
        f.library(varietyLibraries + l + 1, trade + " supplies", code + "-M", 6);
        for (int c = 1; c <= categoriesPerLibrary; ++c) {
            const int labour = l * categoriesPerLibrary + c;
            f.category(labour, l + 1, QString("%1 crew %2").arg(trade).arg(c), QString("%1L%2").arg(code).arg(c));
            f.category(categories + labour, varietyLibraries + l + 1, QString("%1 stock %2").arg(trade).arg(c),
                       QString("%1M%2").arg(code).arg(c));
        }
    }
    // Each description appends a prefix of this text whose length, from 0 to one less than its
    // size, comes from scrambled, so lengths vary but repeat from run to run.
    const QString detail = QStringLiteral(", to drawings and specification, including all fixings and making good");
    // Products cycle through labour categories 1-100, twenty to each, and units 1-5; every seventh
    // from the first is typed L1; product 0 (Task 1, T0001) gets no detail, since scrambled(0) is
    // 0.
    for (int p = 0; p < varietyProducts; ++p)
        f.product(firstProduct + p, p % categories + 1, p % 5 + 1,
                  QString("Task %1").arg(p + 1) + detail.left(int(scrambled(p) % detail.size())),
                  QString("T%1").arg(p + 1, 4, 10, QLatin1Char('0')), p % 7 == 0 ? "L1" : "L0");
    // Materials cycle through categories 101-200, thirty to each; their detail lengths scramble
    // inputs from 2000 up, none of which the products use.
    for (int m = 0; m < varietyMaterials; ++m)
        f.material(
            firstMaterial + m, categories + m % categories + 1, QString("SKU-%1").arg(m + 1, 5, 10, QLatin1Char('0')),
            QString("Material %1").arg(m + 1) + detail.left(int(scrambled(m + varietyProducts) % detail.size())));
}

// Line item i of the varied estimate: a task and a supporting task, and two materials, each
// picked at random from the whole library.
void addVariedLineItem(QuarvexFixture &f, int i, int phase, int location)
{
    // Every choice for item i derives from this one value; the support and the two materials
    // scramble it again with offsets 0, 1 and 2.
    const quint32 pick = scrambled(quint32(i));
    const int task = firstProduct + int(pick % varietyProducts);
    const int support = firstProduct + int(scrambled(pick) % varietyProducts);
    const int first = firstMaterial + int(scrambled(pick + 1) % varietyMaterials);
    const int second = firstMaterial + int(scrambled(pick + 2) % varietyMaterials);
    // qty goes in quarter steps from 0.25 to 100; hours are qty × 0.1 × 1 to 7, and support gets
    // three tenths of them.
    const double qty = (pick % 400 + 1) / 4.0;
    const double hours = cents(qty * 0.1 * (1 + pick % 7));
    const double supportHours = cents(hours * 0.3);
    const int id = i + 1;
    f.lineItem(id, phase, location, task, qty, hours, supportHours);
    const int costId = 4 * i + 1;
    // Rates come from pick too: 60-99 an hour for the task and 55-84 for the support; material
    // unit prices run 1-300 and 2-91 and multiply the unrounded quantities.
    f.costLine(costId, id, task, "L", hours, cents(hours * (60 + pick % 40)));
    f.costLine(costId + 1, id, support, "L", supportHours, cents(supportHours * (55 + pick % 30)));
    f.costLine(costId + 2, id, first, "C", cents(qty * 1.1), cents(qty * 1.1 * (1 + pick % 300)));
    f.costLine(costId + 3, id, second, "C", cents(qty * 0.5 + 1), cents((qty * 0.5 + 1) * (2 + pick % 90)));
}

} // namespace

// Items spread over the 200 phases in blocks, with one level per twenty items: scale 1000 gives 50
// levels and five items a phase, while scale 100 fills only every other phase and any scale below
// 40 gives one level.
DemoProject addScaledProject(QuarvexFixture &f, int scale)
{
    return addEstimate(f, {"Harbour Tower", "TOWER", stamp(2024, 6, 3, 7, 30), levelPhases(),
                           numbered("Level %1", std::max(1, scale / 20)), scale});
}

// Unlike addEstimate, uses the variety library and picks each item's phase as scrambled(i + 7)
// modulo 200, while zones, one per twenty items and at least one, take turns.
DemoProject addVariedProject(QuarvexFixture &f, int lineItems)
{
    f.project("Civic Precinct", "CIVIC", stamp(2024, 8, 12, 14, 0));
    const QVector<Phase> phases = levelPhases();
    for (const Phase &p : phases)
        f.phase(p.id, p.name, p.desct);
    const int locations = std::max(1, lineItems / 20);
    for (int l = 1; l <= locations; ++l)
        f.location(l, QString("Zone %1").arg(l));
    addVarietyLibrary(f);
    // As in a real estimate, the phases' line items are interleaved through the table.
    for (int i = 0; i < lineItems; ++i)
        addVariedLineItem(f, i, phases[int(scrambled(quint32(i) + 7) % phases.size())].id, i % locations + 1);
    return {"CIVIC", "Civic Precinct", lineItems, 4 * lineItems};
}

// Users go first, then the four fixed projects in this order, which is the order the returned list
// and the tool's summary show; TOWER and CIVIC follow only for a positive scale or variety.
QVector<DemoProject> addDemoData(QuarvexFixture &f, int scale, int variety)
{
    addUsers(f);
    QVector<DemoProject> projects = {addHill(f), addSchool(f), addReservedLibrary(f), addTownhouses(f)};
    if (scale > 0)
        projects << addScaledProject(f, scale);
    if (variety > 0)
        projects << addVariedProject(f, variety);
    return projects;
}
