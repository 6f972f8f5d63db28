/*
 * Command-line versions of four customer settings windows: the shop's company details, the
 * user-defined fields, the default area for new customers, and the company look-up with its member
 * lists. Most take "show" or "set". "show" prints tab-separated labels and values. "set" parses
 * its --key value pairs through options before opening the database, then loads the stored values,
 * replaces only those given and saves them. withDatabase opens the database and turns a DbError
 * into a message and exit code 1. default-area opens the database but reads and writes its own
 * file without that wrapper.
 */
#include "cli/CliCommands.h"

#include "app/CompanyInfo.h"
#include "customers/CustomerCompanies.h"
#include "customers/DefaultArea.h"
#include "customers/MyFields.h"
#include "data/DataModule.h"
#include "data/DbError.h"

#include <QHash>
#include <QSet>
#include <functional>
#include <optional>

namespace {

using CliCommands::Context;

const char kCompanyUsage[] = "用法：tangyue-cli company show | company set [--name 公司名称] [--tel 电话] [--fax 传真] "
                             "[--address 公司地址] [--email 电子邮件] [--remark 备注]";
const char kFieldsUsage[] =
    "用法：tangyue-cli my-fields show | my-fields set [--shown 1,2,3] [--caption 序号=标签 ...]（--shown 列出全部"
    "显示的字段，\"\" 为都不显示）";
const char kAreaUsage[] = "用法：tangyue-cli default-area show | default-area set [--city 城市] [--province 省份] "
                          "[--code 区号] [--postcode 邮编] [--address 地址]";
const char kCompaniesUsage[] = "用法：tangyue-cli companies names [文字] | companies list [文字] | companies members "
                               "目录编号 公司名称|--unknown（--unknown：没有填写公司的客户）";

// Newlines become spaces and carriage returns are dropped, so a multi-line remark stays on its
// tab-separated line. For example, "a\r\nb" prints as "a b".
QString oneLine(const QString &text)
{
    return QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
}

// "--key value" pairs; each key at most once. Nothing (after the usage) on anything else.
std::optional<QHash<QString, QString>> options(const QStringList &args, const QSet<QString> &known, Context &ctx,
                                               const char *usage)
{
    // Arguments are taken two at a time. Each key must start with "--", name a known option, have
    // a value after it and not repeat. For example, "--name A --tel" fails because --tel has no
    // value. An empty result also fails, so "set" alone prints the usage.
    QHash<QString, QString> out;
    for (qsizetype i = 0; i < args.size(); i += 2) {
        const QString key = args.at(i);
        if (!key.startsWith(QLatin1String("--")) || !known.contains(key.mid(2)) || i + 1 >= args.size() ||
            out.contains(key.mid(2))) {
            ctx.err << usage << Qt::endl;
            return std::nullopt;
        }
        out.insert(key.mid(2), args.at(i + 1));
    }
    if (out.isEmpty()) {
        ctx.err << usage << Qt::endl;
        return std::nullopt;
    }
    return out;
}

// Runs the database part; a database error is reported and nothing is claimed.
int withDatabase(Context &ctx, const std::function<int()> &work)
{
    // A failed open has already been reported by openDatabase itself, so only the exit code is
    // returned here.
    if (!ctx.openDatabase())
        return 1;
    try {
        return work();
    } catch (const DbError &e) {
        ctx.err << "数据库出错：" << e.message() << Qt::endl;
        return 1;
    }
}

// The shop's own details, as the company window shows and saves them.
int company(Context &ctx)
{
    const QStringList &a = ctx.args;
    // "show" must stand alone. "show x" falls through to the "set" check and prints the usage.
    if (a.value(0) == QLatin1String("show") && a.size() == 1) {
        return withDatabase(ctx, [&] {
            const CompanyInfo c = CompanyInfo::load();
            ctx.out << "公司名称\t" << c.name << Qt::endl
                    << "电话\t" << c.tel << Qt::endl
                    << "传真\t" << c.fax << Qt::endl
                    << "公司地址\t" << c.address << Qt::endl
                    << "电子邮件\t" << c.email << Qt::endl
                    << "备注\t" << oneLine(c.remark) << Qt::endl;
            return 0;
        });
    }
    if (a.value(0) != QLatin1String("set")) {
        ctx.err << kCompanyUsage << Qt::endl;
        return 1;
    }
    const auto opts = options(a.mid(1),
                              {QStringLiteral("name"), QStringLiteral("tel"), QStringLiteral("fax"),
                               QStringLiteral("address"), QStringLiteral("email"), QStringLiteral("remark")},
                              ctx, kCompanyUsage);
    if (!opts)
        return 1;
    // The five single-line fields are limited to 255 characters before anything is opened. The
    // remark has no length check here.
    for (const char *k : {"name", "tel", "fax", "address", "email"})
        if (opts->value(QLatin1String(k)).size() > 255) {
            ctx.err << "内容太长：--" << k << "（最多255个字）" << Qt::endl;
            return 1;
        }
    return withDatabase(ctx, [&] {
        CompanyInfo c = CompanyInfo::load();
        // value(key, fallback) keeps the stored value for every option not given. Only the e-mail
        // address is trimmed.
        c.name = opts->value(QStringLiteral("name"), c.name);
        c.tel = opts->value(QStringLiteral("tel"), c.tel);
        c.fax = opts->value(QStringLiteral("fax"), c.fax);
        c.address = opts->value(QStringLiteral("address"), c.address);
        c.email = opts->value(QStringLiteral("email"), c.email).trimmed();
        c.remark = opts->value(QStringLiteral("remark"), c.remark);
        c.save();
        // The title name is updated with the saved company name, whether or not --name was given.
        DataModule::instance().setTitleName(c.name);
        ctx.out << "保存完成！" << Qt::endl;
        return 0;
    });
}

// Captions and visibility of the user-defined fields, by the rule the field setup window keeps.
int myFields(Context &ctx)
{
    const QStringList &a = ctx.args;
    if (a.value(0) == QLatin1String("show") && a.size() == 1) {
        return withDatabase(ctx, [&] {
            for (const MyFields::Field &f : MyFields::all())
                ctx.out << f.number << '\t' << f.column << '\t' << f.caption << '\t' << (f.shown ? "显示" : "不显示")
                        << Qt::endl;
            return 0;
        });
    }
    // "set" needs at least one key and its value after it; further validation happens in the loop.
    if (a.value(0) != QLatin1String("set") || a.size() < 3) {
        ctx.err << kFieldsUsage << Qt::endl;
        return 1;
    }
    std::optional<QSet<int>> shown;
    QHash<int, QString> captions;
    // --shown may appear once, with comma-separated field numbers 1 to 9. Empty parts are skipped,
    // so "" gives an empty set, meaning no field is shown. --caption N=TEXT may repeat for
    // different N. It needs a number before "=" and at most 100 characters after it; for example
    // "3=颜色" sets the caption of field 3.
    for (qsizetype i = 1; i < a.size(); i += 2) {
        const QString key = a.at(i);
        const QString value = a.value(i + 1);
        bool ok = i + 1 < a.size();
        if (ok && key == QLatin1String("--shown") && !shown) {
            shown = QSet<int>();
            for (const QString &n : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const int number = n.trimmed().toInt(&ok);
                ok = ok && number >= 1 && number <= 9;
                if (!ok)
                    break;
                shown->insert(number);
            }
        } else if (ok && key == QLatin1String("--caption")) {
            const qsizetype eq = value.indexOf(QLatin1Char('='));
            // Without "=", eq is -1, so the eq > 0 test refuses the value whatever the number
            // parse gave.
            const int number = value.left(eq).toInt(&ok);
            ok = ok && eq > 0 && number >= 1 && number <= 9 && !captions.contains(number) &&
                 value.size() - eq - 1 <= 100;
            if (ok)
                captions.insert(number, value.mid(eq + 1));
        } else {
            ok = false;
        }
        if (!ok) {
            ctx.err << kFieldsUsage << Qt::endl;
            return 1;
        }
    }
    return withDatabase(ctx, [&] {
        QList<MyFields::Field> fields = MyFields::all();
        for (MyFields::Field &f : fields) {
            // When --shown is given, it sets the visibility of every field, not only the listed
            // ones. Captions change only for the numbers given.
            if (shown)
                f.shown = shown->contains(f.number);
            f.caption = captions.value(f.number, f.caption);
        }
        // The merged list must pass isUnbrokenRun, or nothing is saved and the command fails.
        if (!MyFields::isUnbrokenRun(fields)) {
            ctx.err << "请自上而下连续选择是否显示。保存出错。" << Qt::endl;
            return 1;
        }
        MyFields::save(fields);
        ctx.out << "保存完成！" << Qt::endl;
        return 0;
    });
}

// The default area of new customers on this computer (DefaultArea.xml in the home).
int defaultArea(Context &ctx)
{
    const QStringList &a = ctx.args;
    if (a.value(0) == QLatin1String("show") && a.size() == 1) {
        // openDatabase also establishes the home through AppHome::setHome, where DefaultArea keeps
        // its file.
        if (!ctx.openDatabase())
            return 1;
        const DefaultArea d = DefaultArea::load();
        ctx.out << "城市\t" << d.city << Qt::endl
                << "省份\t" << d.province << Qt::endl
                << "区号\t" << d.areaCode << Qt::endl
                << "邮编\t" << d.postcode << Qt::endl
                << "地址\t" << d.address << Qt::endl;
        return 0;
    }
    if (a.value(0) != QLatin1String("set")) {
        ctx.err << kAreaUsage << Qt::endl;
        return 1;
    }
    const auto opts = options(a.mid(1),
                              {QStringLiteral("city"), QStringLiteral("province"), QStringLiteral("code"),
                               QStringLiteral("postcode"), QStringLiteral("address")},
                              ctx, kAreaUsage);
    if (!opts)
        return 1;
    if (!ctx.openDatabase())
        return 1;
    DefaultArea d = DefaultArea::load();
    // Every field is trimmed after merging, so a stored value with spaces is saved trimmed even
    // when it was not given.
    d.city = opts->value(QStringLiteral("city"), d.city).trimmed();
    d.province = opts->value(QStringLiteral("province"), d.province).trimmed();
    d.areaCode = opts->value(QStringLiteral("code"), d.areaCode).trimmed();
    d.postcode = opts->value(QStringLiteral("postcode"), d.postcode).trimmed();
    d.address = opts->value(QStringLiteral("address"), d.address).trimmed();
    // A failed save is reported with the file path; the loaded values in memory are simply
    // discarded.
    if (!d.save()) {
        ctx.err << "无法保存：" << DefaultArea::filePath() << Qt::endl;
        return 1;
    }
    ctx.out << "保存完成！" << Qt::endl;
    return 0;
}

// The company look-up, the companies per category and the customers of one of them.
int companies(Context &ctx)
{
    const QStringList &a = ctx.args;
    const QString what = a.value(0);
    // "names" and "list" take an optional filter text. "list" prints category id, category name,
    // shown company name and customer count for each group, then the number of groups.
    if ((what == QLatin1String("names") || what == QLatin1String("list")) && a.size() <= 2) {
        return withDatabase(ctx, [&] {
            if (what == QLatin1String("names")) {
                for (const QString &n : CustomerCompanies::names(a.value(1)))
                    ctx.out << n << Qt::endl;
                return 0;
            }
            const QList<CustomerCompanies::Group> groups = CustomerCompanies::groups(a.value(1));
            for (const CustomerCompanies::Group &g : groups)
                ctx.out << g.nodeId << '\t' << g.nodeName << '\t' << g.shownName() << '\t' << g.customers << Qt::endl;
            ctx.out << "公司总数：" << groups.size() << Qt::endl;
            return 0;
        });
    }
    bool ok = false;
    // "members" requires a positive category id and a company name; --unknown stands for an empty
    // company.
    const qint64 nodeId = a.value(1).toLongLong(&ok);
    if (what != QLatin1String("members") || a.size() != 3 || !ok || nodeId <= 0) {
        ctx.err << kCompaniesUsage << Qt::endl;
        return 1;
    }
    return withDatabase(ctx, [&] {
        // The group is built by hand with only the category id and company set, which is all
        // memberIds is given.
        CustomerCompanies::Group g;
        g.nodeId = nodeId;
        g.company = a.at(2) == QLatin1String("--unknown") ? QString() : a.at(2);
        for (qint64 id : CustomerCompanies::memberIds(g))
            ctx.out << id << Qt::endl;
        return 0;
    });
}

} // namespace

namespace CliCommands {
// Every usage line here is shorter than the Chinese one each handler prints on a misuse.
void registerCustomersCommands()
{
    add(QStringLiteral("company"),
        QStringLiteral("company show | set [--name X] [--tel X] [--fax X] [--address X] [--email X] [--remark X]"),
        company);
    add(QStringLiteral("my-fields"),
        QStringLiteral("my-fields show | set [--shown 1,2,3] [--caption N=TEXT ...]  the user-defined fields"),
        myFields);
    add(QStringLiteral("default-area"),
        QStringLiteral("default-area show | set [--city X] [--province X] [--code X] [--postcode X] [--address X]"),
        defaultArea);
    add(QStringLiteral("companies"),
        QStringLiteral("companies names [TEXT] | list [TEXT] | members CATEGORY-ID COMPANY|--unknown"), companies);
}
} // namespace CliCommands
