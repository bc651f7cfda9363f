// The two error treatments (box, answer, KXERR.LOG line), the AUX_ERR row of a failed script,
// and the masking of credentials in everything they show or write.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "db/db_dll.h"
#include "db/errors.h"
#include "motor_prueba.h"
#include "platform/db/connection.h"
#include "platform/db/fabrica.h"
#include "platform/db/recordset.h"
#include "platform/db/sqlite/esquema.h"
#include "platform/ui/ui_guion.h"
#include "runtime/carpeta.h"
#include "startup/suite_library.h"

namespace margenes {
namespace {

// Sets environment variables for one test and puts the old values back afterwards.
class Entorno {
  public:
    // Each saved name gets its old state back: its old value when it was set, unset when it was
    // not. This holds even for a variable the test only removed.
    ~Entorno() {
        for (auto it = guardadas_.cbegin(); it != guardadas_.cend(); ++it) {
            if (it.value()) {
                qputenv(it.key().constData(), *it.value());
            } else {
                qunsetenv(it.key().constData());
            }
        }
    }
    // Guardar runs before the change, so the saved state is the one from before it.
    void Poner(const char* nombre, const QString& valor) {
        Guardar(nombre);
        qputenv(nombre, valor.toLocal8Bit());
    }
    void Quitar(const char* nombre) {
        Guardar(nombre);
        qunsetenv(nombre);
    }

  private:
    void Guardar(const char* nombre) {
        // Only the first save for a name counts, so after several changes in one test the
        // destructor still restores the value from before the test.
        if (guardadas_.contains(nombre)) return;
        guardadas_.insert(nombre, qEnvironmentVariableIsSet(nombre)
                                      ? std::optional<QByteArray>(qgetenv(nombre))
                                      : std::nullopt);
    }
    // nullopt marks a variable that was unset, kept apart from one set to an empty value.
    QMap<QByteArray, std::optional<QByteArray>> guardadas_;
};

QByteArray Leer(const QString& ruta) {
    QFile f(ruta);
    // A missing or unreadable file reads as empty, so Lineas of a log that was never written gives
    // no lines rather than failing.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// The log lines of a file; every line must end in CR LF.
QList<QByteArray> Lineas(const QString& ruta) {
    QByteArray contenido = Leer(ruta);
    QList<QByteArray> lineas;
    // Cuts one line per CR LF: "a\r\nb\r\n" gives "a" and "b", and "\r\n" alone gives one empty
    // line.
    while (!contenido.isEmpty()) {
        const qsizetype fin = contenido.indexOf("\r\n");
        EXPECT_GE(fin, 0) << "line without CR LF: " << contenido.toStdString();
        // Without this break a tail with no CR LF would loop forever, since nothing would be
        // removed.
        if (fin < 0) break;
        lineas.append(contenido.left(fin));
        contenido.remove(0, fin + 2);
    }
    return lineas;
}

// The permissions of owner, group and others (what the current user may do left out).
QFile::Permissions Permisos(const QString& ruta) {
    // The current-user flags depend on who runs the test; removing them leaves the owner, group
    // and other bits stored on the file.
    return QFile::permissions(ruta) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

// Clase is DB().TratamientoErrores, which logs to the program folder or to gLogErr. General is
// TratamientoErroresGeneral, which logs to the folder picked from TEMP and TMP.
enum class Cual { Clase, General };

// Each test gets a program folder and a temporary folder inside one QTemporaryDir, environment
// variables pointing at them and a scripted UI. The log path, password and connection text of DB()
// and DBEstadisticas() are saved for TearDown. Entorno restores the variables when the fixture is
// destroyed.
class Tratamientos : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        programa_ = tmp_.filePath(QStringLiteral("programa"));
        temporal_ = tmp_.filePath(QStringLiteral("temporal"));
        ASSERT_TRUE(QDir().mkpath(programa_));
        ASSERT_TRUE(QDir().mkpath(temporal_));
        entorno_.Poner("MARGENES_CARPETA", programa_);
        // TEMP has to be set and not empty for TMP to be read, as
        // CarpetaDelRegistroGeneralSegunTempYTmp shows; its own value does not decide the folder.
        entorno_.Poner("TEMP", QStringLiteral("x"));
        entorno_.Poner("TMP", temporal_);
        auto guion = std::make_unique<UiGuion>();
        guion_ = guion.get();
        anterior_ = InstalarUi(std::move(guion));
        // Three fields per instance, in this order. TearDown restores them by index, so both loops
        // must walk the instances in the same order.
        for (DB_Dll* db : {&DB(), &DBEstadisticas()}) {
            guardados_.append({db->gLogErr, db->gUserPassWord, db->gConnString});
        }
    }
    void TearDown() override {
        // The UI is put back first; the instances' fields are then restored from guardados_.
        InstalarUi(std::move(anterior_));
        int i = 0;
        for (DB_Dll* db : {&DB(), &DBEstadisticas()}) {
            db->gLogErr = guardados_[i][0];
            db->gUserPassWord = guardados_[i][1];
            db->gConnString = guardados_[i][2];
            ++i;
        }
    }

    QString LogClase() const { return programa_ + QStringLiteral("/KXERR.LOG"); }
    QString LogGeneral() const { return temporal_ + QStringLiteral("/KXERR.LOG"); }
    QString LogDe(Cual cual) const { return cual == Cual::Clase ? LogClase() : LogGeneral(); }

    // An empty optional stands for an argument the caller did not give, so each treatment falls
    // back to its own default.
    static int Llamar(Cual cual, const ErrorEjecucion& e, std::optional<int> botones = {},
                      std::optional<QString> rutina = {}) {
        return cual == Cual::Clase ? DB().TratamientoErrores(e, botones, rutina)
                                   : TratamientoErroresGeneral(e, botones, rutina);
    }

    QTemporaryDir tmp_;
    QString programa_;
    QString temporal_;
    Entorno entorno_;
    UiGuion* guion_ = nullptr;
    std::unique_ptr<Ui> anterior_;
    QList<QStringList> guardados_;
};

// Checks "MM-dd-yyyy HH:mm:ss" at the start of the line against the moments around the call
// and returns the rest of the line.
QByteArray SinFechaHora(const QByteArray& linea, const QDateTime& antes, const QDateTime& despues) {
    // "MM-dd-yyyy HH:mm:ss" is 19 characters long.
    EXPECT_GE(linea.size(), 19);
    const QDateTime momento = QDateTime::fromString(QString::fromLatin1(linea.left(19)),
                                                    QStringLiteral("MM-dd-yyyy HH:mm:ss"));
    EXPECT_TRUE(momento.isValid()) << linea.toStdString();
    // The log keeps whole seconds, so the lower bound drops its milliseconds: 07:05:09.640 becomes
    // 07:05:09.000, and a line stamped 07:05:09 passes.
    const QDateTime desde = antes.addMSecs(-antes.time().msec());
    EXPECT_TRUE(momento >= desde && momento <= despues) << linea.toStdString();
    // The rest keeps its leading blank.
    return linea.mid(19);
}

TEST(OcultarClave, SoloLosValoresDeLasCredenciales) {
    // The keys Pwd, Password, PWD, "Jet OLEDB:Database Password" and "@PASSWORD" match in any
    // case. The value up to the next ';' or the end becomes ****, blanks around it included. A
    // braced value with "}}" inside counts as one value. A key without '=' after it, as in
    // "@PasswordSecreta7", is left alone.
    const std::pair<const char*, const char*> casos[] = {
        // The keys of every connection text the program builds, in any case.
        {"PROVIDER=SQLOLEDB;Server=srv;Database =db;UId=u;Pwd=Secreta7;",
         "PROVIDER=SQLOLEDB;Server=srv;Database =db;UId=u;Pwd=****;"},
        {"Provider=OraOLEDB.Oracle.1;Data Source=XE;User Id=u;Password=Secreta7;",
         "Provider=OraOLEDB.Oracle.1;Data Source=XE;User Id=u;Password=****;"},
        {"PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source =a.mdb; Jet OLEDB:Database Password=Sec;",
         "PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source =a.mdb; Jet OLEDB:Database Password=****;"},
        {"DSN=demo.db; UID=u; PWD=Secreta7", "DSN=demo.db; UID=u; PWD=****"},
        {"@server=s; @usuario=u; @PASSWORD = Secreta7 ; @Caja=1;",
         "@server=s; @usuario=u; @PASSWORD =****; @Caja=1;"},
        {"pWd=a;PASSWORD=b;pwd=;", "pWd=****;PASSWORD=****;pwd=****;"},
        // In the middle of a message, whatever stands before the key.
        {"No se pudo abrir Server=srv Pwd=Secreta7;Database=x",
         "No se pudo abrir Server=srv Pwd=****;Database=x"},
        {"usuario demo @PasswordSecreta7 fallo", "usuario demo @PasswordSecreta7 fallo"},
        {"linea 1 Pwd=Secreta7\r\nlinea 2", "linea 1 Pwd=****\r\nlinea 2"},
        {"DSN=x;PWD={Se;cr}}eta};UID=u", "DSN=x;PWD=****;UID=u"},
        // A text masked once and quoted in a longer message keeps the rest of the message.
        {"No se puede abrir la base (DSN=b; UID=u; PWD=****): el servidor no responde",
         "No se puede abrir la base (DSN=b; UID=u; PWD=****): el servidor no responde"},
        {"PWD=****", "PWD=****"},
        {"PWD=****x;", "PWD=****;"},
        // Ordinary words, and values that only look like passwords, are left alone.
        {"INSERT INTO T (a) VALUES ('demo')", "INSERT INTO T (a) VALUES ('demo')"},
        {"/srv/demo/demo.db", "/srv/demo/demo.db"},
        {"such is life, such a such", "such is life, such a such"},
        {"el password no coincide", "el password no coincide"},
        {"", ""},
    };
    for (const auto& [texto, esperado] : casos) {
        EXPECT_EQ(db::OcultarClave(QString::fromUtf8(texto)), QString::fromUtf8(esperado)) << texto;
    }
}

// The line is the moment as MM-dd-yyyy HH:mm:ss, then " Rutina: " and the routine part, then "
// Mensaje " and the message with its outer blanks removed. It ends with " Respondió : " and the
// word for the answer: 4 Reintentar, 5 Ignorar, 2 Cancelar, 3 Abortar, 6 Sí, 7 No, and nothing for
// 1 and 0.
TEST(LineaRegistro, DisposicionYTextosDeRespuesta) {
    // A fixed moment, so each expected line can be written out in full.
    const QDateTime momento(QDate(2026, 8, 12), QTime(7, 5, 9));
    struct Caso {
        QString parteRutina;
        QString mensaje;
        int respuesta;
        QByteArray linea;
    };
    const Caso casos[] = {
        {QStringLiteral(" - AbrirRecordset"),
         QStringLiteral("Ha ocurrido el Siguiente Error (5) x"), 4,
         "08-12-2026 07:05:09 Rutina: - AbrirRecordset Mensaje Ha ocurrido el Siguiente Error "
         "(5) x Respondi\xF3 : Reintentar"},
        {QString(), QStringLiteral("  m  "), 5,
         "08-12-2026 07:05:09 Rutina:  Mensaje m Respondi\xF3 : Ignorar"},
        {QString(), QStringLiteral("m"), 1,
         "08-12-2026 07:05:09 Rutina:  Mensaje m Respondi\xF3 : "},
        {QString(), QStringLiteral("m"), 2,
         "08-12-2026 07:05:09 Rutina:  Mensaje m Respondi\xF3 : Cancelar"},
        {QString(), QStringLiteral("m"), 3,
         "08-12-2026 07:05:09 Rutina:  Mensaje m Respondi\xF3 : Abortar"},
        {QString(), QStringLiteral("m"), 6,
         "08-12-2026 07:05:09 Rutina:  Mensaje m Respondi\xF3 : S\xED"},
        {QString(), QStringLiteral("m"), 7,
         "08-12-2026 07:05:09 Rutina:  Mensaje m Respondi\xF3 : No"},
        {QString(), QStringLiteral("m"), 0,
         "08-12-2026 07:05:09 Rutina:  Mensaje m Respondi\xF3 : "},
    };
    // Compared as Latin-1 bytes, the form in which the log lines are checked, with ó and í as
    // single bytes.
    for (const Caso& c : casos) {
        EXPECT_EQ(LineaRegistro(momento, c.parteRutina, c.mensaje, c.respuesta).toLatin1(),
                  c.linea);
    }
    // Afternoon hours in 24-hour form.
    EXPECT_TRUE(LineaRegistro(QDateTime(QDate(2026, 12, 1), QTime(23, 0, 0)), {}, {}, 1)
                    .startsWith(QStringLiteral("12-01-2026 23:00:00 ")));
}

// The error's description is trimmed into the box text. The title is the error's source, then " -
// " and the routine when one is given, then " Aviso al operador!!! - 5 " for the class treatment
// or "- 2 " for the general one. The style is 18 unless a button value is passed; that value is
// then used as it is, so 16 stays 16 and 4 + 32 gives 36.
TEST_F(Tratamientos, CajaRespuestaYLineaDelRegistro) {
    const ErrorEjecucion error(3704, QStringLiteral("  Operación no permitida  "),
                               QStringLiteral("Proveedor"));
    struct Caso {
        Cual cual;
        std::optional<int> botones;
        std::optional<QString> rutina;
        std::optional<int> respuesta;  // the scripted answer; none: the box's stopping one
        int estilo;
        QString titulo;
        QByteArray resto;  // the line after date and time
    };
    // Latin-1 bytes, as caja.texto.toLatin1() and the log line produce.
    const QByteArray mensaje = "Ha ocurrido el Siguiente Error (3704) Operaci\xF3n no permitida";
    const Caso casos[] = {
        {Cual::Clase,
         {},
         QStringLiteral("AbrirRecordset"),
         4,
         18,
         QStringLiteral("Proveedor - AbrirRecordset Aviso al operador!!! - 5 "),
         " Rutina: - AbrirRecordset Mensaje " + mensaje + " Respondi\xF3 : Reintentar"},
        {Cual::Clase,
         {},
         {},
         5,
         18,
         QStringLiteral("Proveedor Aviso al operador!!! - 5 "),
         " Rutina:  Mensaje " + mensaje + " Respondi\xF3 : Ignorar"},
        {Cual::Clase,
         16,
         {},
         {},
         16,
         QStringLiteral("Proveedor Aviso al operador!!! - 5 "),
         " Rutina:  Mensaje " + mensaje + " Respondi\xF3 : "},
        {Cual::General,
         {},
         QStringLiteral("Cfg"),
         3,
         18,
         QStringLiteral("Proveedor - Cfg Aviso al operador!!! - 2 "),
         " Rutina: - Cfg Mensaje " + mensaje + " Respondi\xF3 : Abortar"},
        {Cual::General,
         {},
         {},
         5,
         18,
         QStringLiteral("Proveedor Aviso al operador!!! - 2 "),
         " Rutina:  Mensaje " + mensaje + " Respondi\xF3 : Ignorar"},
        {Cual::General,
         16,
         {},
         {},
         16,
         QStringLiteral("Proveedor Aviso al operador!!! - 2 "),
         " Rutina:  Mensaje " + mensaje + " Respondi\xF3 : "},
        {Cual::General, 4 + 32, QStringLiteral("X"), 6, 36,
         QStringLiteral("Proveedor - X Aviso al operador!!! - 2 "),
         " Rutina: - X Mensaje " + mensaje + " Respondi\xF3 : S\xED"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.titulo.toStdString());
        guion_->Olvidar();
        // Cases with no scripted answer get the box's stopping answer, which the expectation below
        // takes as 1.
        if (c.respuesta) guion_->ResponderCon(*c.respuesta);
        // Counted before the call, since earlier cases write to the same log.
        const int lineasAntes = Lineas(LogDe(c.cual)).size();
        const QDateTime antes = QDateTime::currentDateTime();
        const int respuesta = Llamar(c.cual, error, c.botones, c.rutina);
        const QDateTime despues = QDateTime::currentDateTime();

        EXPECT_EQ(respuesta, c.respuesta.value_or(1));
        ASSERT_EQ(guion_->Cajas().size(), 1);
        const CajaMostrada& caja = guion_->Cajas().first();
        EXPECT_EQ(caja.texto.toLatin1(), mensaje);
        EXPECT_EQ(caja.estilo, c.estilo);
        EXPECT_EQ(caja.titulo, c.titulo);

        const QList<QByteArray> lineas = Lineas(LogDe(c.cual));
        ASSERT_EQ(lineas.size(), lineasAntes + 1);
        EXPECT_EQ(SinFechaHora(lineas.last(), antes, despues), c.resto);
    }
    // Each treatment wrote only to its own log.
    EXPECT_EQ(Lineas(LogClase()).size(), 3);
    EXPECT_EQ(Lineas(LogGeneral()).size(), 4);
}

TEST_F(Tratamientos, LasFuncionesParaPasoLlevanElNombreDeLaRutina) {
    const ErrorEjecucion error(13, QString(), QStringLiteral("margenes"));
    // Two answers are queued and taken in order by the two boxes.
    guion_->ResponderCon({5, 5});
    int pasos = 0;
    // Paso runs the step and passes the ErrorEjecucion it throws to the given treatment, with the
    // step's name as the routine. With answer 5, Paso returns true.
    EXPECT_TRUE(Paso(TratamientoDe(DB()), "VerificaCampos", [&] {
        ++pasos;
        throw error;
    }));
    EXPECT_TRUE(Paso(TratamientoGeneral(), "EmitirReporte", [&] {
        ++pasos;
        throw error;
    }));
    EXPECT_EQ(pasos, 2);
    ASSERT_EQ(guion_->Cajas().size(), 2);
    EXPECT_EQ(guion_->Cajas()[0].titulo,
              QStringLiteral("margenes - VerificaCampos Aviso al operador!!! - 5 "));
    EXPECT_EQ(guion_->Cajas()[0].estilo, 18);
    // The error had no description; the box shows one for number 13.
    EXPECT_EQ(guion_->Cajas()[0].texto,
              QStringLiteral("Ha ocurrido el Siguiente Error (13) No coinciden los tipos"));
    EXPECT_EQ(guion_->Cajas()[1].titulo,
              QStringLiteral("margenes - EmitirReporte Aviso al operador!!! - 2 "));
    EXPECT_TRUE(Lineas(LogClase()).last().contains(" Rutina: - VerificaCampos Mensaje "));
    EXPECT_TRUE(Lineas(LogGeneral()).last().contains(" Rutina: - EmitirReporte Mensaje "));
}

TEST_F(Tratamientos, ErrorCeroNoMuestraNadaPeroElGeneralCreaElArchivo) {
    const ErrorEjecucion cero(0, QStringLiteral("sin error"), QStringLiteral("x"));
    // Error 0 returns 0 without a box. The class treatment creates no log, while the general one
    // creates an empty file.
    EXPECT_EQ(Llamar(Cual::Clase, cero, {}, QStringLiteral("R")), 0);
    EXPECT_FALSE(QFileInfo::exists(LogClase()));

    EXPECT_EQ(Llamar(Cual::General, cero, {}, QStringLiteral("R")), 0);
    EXPECT_TRUE(QFileInfo::exists(LogGeneral()));
    EXPECT_EQ(QFileInfo(LogGeneral()).size(), 0);

    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

TEST_F(Tratamientos, ArchivoErroresEsLaRutaCompletaDelRegistroDeLaClase) {
    const QString propio = tmp_.filePath(QStringLiteral("otra/errores.txt"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(propio).path()));
    // Sets gLogErr to the full path; from then on the class treatment writes there and not to the
    // program folder's KXERR.LOG.
    DB().SetArchivoErrores(Valor(propio));
    EXPECT_EQ(DB().gLogErr, propio);
    EXPECT_EQ(DB().ArchivoErrores().ComoTexto(), propio);

    guion_->ResponderCon(5);
    // An empty description still gives a box and a line.
    EXPECT_EQ(DB().TratamientoErrores(ErrorEjecucion(9, QString())), 5);
    EXPECT_EQ(Lineas(propio).size(), 1);
    EXPECT_FALSE(QFileInfo::exists(LogClase()));

    // The module treatment does not follow it.
    guion_->ResponderCon(5);
    EXPECT_EQ(TratamientoErroresGeneral(ErrorEjecucion(9, QString())), 5);
    EXPECT_EQ(Lineas(propio).size(), 1);
    EXPECT_EQ(Lineas(LogGeneral()).size(), 1);
}

TEST_F(Tratamientos, CarpetaDelRegistroGeneralSegunTempYTmp) {
    // The user's own folder lies under the home and data folders; keep them inside the test.
    const QString casa = tmp_.filePath(QStringLiteral("casa"));
    // The system folder is derived from HOME and XDG_DATA_HOME; redirecting both keeps the
    // fallback log inside the test's folder.
    entorno_.Poner("HOME", casa);
    entorno_.Poner("XDG_DATA_HOME", casa + QStringLiteral("/datos"));
    const QString logSistema =
        Util().CarpetaConBarra(Equipo().CarpetaSistema()) + QStringLiteral("KXERR.LOG");
    // Stops here if the redirection did not take, so no case writes into the real data folder.
    ASSERT_TRUE(logSistema.startsWith(casa + QStringLiteral("/datos/")))
        << logSistema.toStdString();
    const QString otra = tmp_.filePath(QStringLiteral("otra"));
    ASSERT_TRUE(QDir().mkpath(otra));

    struct Caso {
        std::optional<QString> temp;  // none: unset
        std::optional<QString> tmp;
        QString log;
    };
    // TMP's outer blanks and a trailing '/' are dropped. An empty, blank or unset TMP, or an empty
    // or unset TEMP, sends the log to the system folder.
    const Caso casos[] = {
        {QStringLiteral("x"), QStringLiteral("  ") + otra + QStringLiteral("  "),
         otra + QStringLiteral("/KXERR.LOG")},
        {QStringLiteral("x"), otra + u'/', otra + QStringLiteral("/KXERR.LOG")},
        {QStringLiteral("x"), QString(), logSistema},
        {QStringLiteral("x"), QStringLiteral("   "), logSistema},
        {QStringLiteral("x"), std::nullopt, logSistema},
        {QString(), otra, logSistema},  // TMP is read only when TEMP is set
        {std::nullopt, otra, logSistema},
    };
    int n = 0;
    for (const Caso& c : casos) {
        // The conditional is there only for its side effect; Entorno saves each variable's state
        // once.
        c.temp ? entorno_.Poner("TEMP", *c.temp) : entorno_.Quitar("TEMP");
        c.tmp ? entorno_.Poner("TMP", *c.tmp) : entorno_.Quitar("TMP");
        // Each case has its own mark, so the last line of the expected log shows that this case
        // wrote there, even where several cases share a log.
        const QByteArray marca = "caso-" + QByteArray::number(++n);
        SCOPED_TRACE(marca.toStdString());
        guion_->ResponderCon(5);
        TratamientoErroresGeneral(ErrorEjecucion(5, QString::fromLatin1(marca)));
        const QList<QByteArray> lineas = Lineas(c.log);
        ASSERT_FALSE(lineas.isEmpty());
        // The blanks around the mark keep "caso-1" from matching a longer mark.
        EXPECT_TRUE(lineas.last().contains(" " + marca + " ")) << lineas.last().toStdString();
    }
}

// Without TEMP the log is not the shared temporary folder's: it goes to the user's own data
// folder, created for its owner only.
TEST_F(Tratamientos, SinTempElRegistroVaALaCarpetaDelUsuario) {
    const QString casa = tmp_.filePath(QStringLiteral("casa"));
    entorno_.Poner("HOME", casa);
    entorno_.Poner("XDG_DATA_HOME", casa + QStringLiteral("/.local/share"));
    // Without TEMP, TMP is not read.
    entorno_.Quitar("TEMP");
    guion_->ResponderCon(5);
    TratamientoErroresGeneral(ErrorEjecucion(5, QStringLiteral("marca-del-usuario")));

    const QString carpeta = Equipo().CarpetaSistema();
    EXPECT_TRUE(carpeta.startsWith(casa + QStringLiteral("/.local/share/")))
        << carpeta.toStdString();
    const QList<QByteArray> lineas = Lineas(carpeta + QStringLiteral("KXERR.LOG"));
    ASSERT_EQ(lineas.size(), 1);
    EXPECT_TRUE(lineas[0].contains(" marca-del-usuario "));
    // Only the owner may read, write and enter the folder; Permisos leaves out the current-user
    // flags.
    EXPECT_EQ(Permisos(carpeta), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Nothing went to TMP's folder.
    EXPECT_FALSE(QFileInfo::exists(LogGeneral()));
}

// Both logs are created readable by their owner only; one left readable by others is narrowed.
TEST_F(Tratamientos, ElRegistroEsSoloDelDueno) {
    const QFile::Permissions soloDueno = QFile::ReadOwner | QFile::WriteOwner;
    {
        // An existing, empty class log readable by group and others. The write keeps the file,
        // adds one line and narrows the permissions.
        QFile abierto(LogClase());
        ASSERT_TRUE(abierto.open(QIODevice::WriteOnly));
        ASSERT_TRUE(abierto.setPermissions(soloDueno | QFile::ReadGroup | QFile::ReadOther));
    }
    // The general log does not exist yet, so it is created with owner-only permissions.
    for (Cual cual : {Cual::Clase, Cual::General}) {
        guion_->ResponderCon(5);
        Llamar(cual, ErrorEjecucion(5, QStringLiteral("x")));
        EXPECT_EQ(Lineas(LogDe(cual)).size(), 1);
        EXPECT_EQ(Permisos(LogDe(cual)), soloDueno) << LogDe(cual).toStdString();
    }
}

// A link planted where the log goes is not followed: the file it points to stays as it was, no
// line is written anywhere, and the answer still comes back.
TEST_F(Tratamientos, UnEnlaceEnLugarDelRegistroNoSeSigue) {
    const QString ajeno = tmp_.filePath(QStringLiteral("ajeno.txt"));
    {
        QFile f(ajeno);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("contenido ajeno\n");
    }
    const QString colgante = tmp_.filePath(QStringLiteral("no-existe.txt"));
    const std::pair<Cual, QString> casos[] = {
        {Cual::Clase, ajeno},
        {Cual::General, ajeno},
        {Cual::General, colgante},  // a link to a file not yet there is not created through
    };
    for (const auto& [cual, destino] : casos) {
        SCOPED_TRACE(destino.toStdString());
        // QFile::link fails when the link name exists, so the previous case's log or link is
        // removed first.
        QFile::remove(LogDe(cual));
        // On Unix QFile::link makes a symbolic link.
        ASSERT_TRUE(QFile::link(destino, LogDe(cual)));
        guion_->ResponderCon(4);
        // The answer comes back even though nothing could be written.
        EXPECT_EQ(Llamar(cual, ErrorEjecucion(5, QStringLiteral("x"))), 4);
        EXPECT_TRUE(QFileInfo(LogDe(cual)).isSymLink());
        EXPECT_EQ(Leer(ajeno), QByteArray("contenido ajeno\n"));
        // The write did not create the dangling link's target.
        EXPECT_FALSE(QFileInfo::exists(colgante));
    }
}

TEST_F(Tratamientos, UnRegistroQueNoSePuedeEscribirNoImpideLaRespuesta) {
    // A folder where the log file should be.
    ASSERT_TRUE(QDir().mkpath(LogClase()));
    // The general log's path gets a folder too, so neither file can be opened for writing.
    ASSERT_TRUE(QDir().mkpath(LogGeneral()));
    const ErrorEjecucion error(3021, QString(), QStringLiteral("x"));

    // Three answers, taken in order by the three calls below.
    guion_->ResponderCon({4, 5, 3});
    EXPECT_EQ(Llamar(Cual::Clase, error), 4);
    EXPECT_EQ(Llamar(Cual::General, error), 5);
    // A gLogErr naming a folder goes the same way.
    DB().gLogErr = tmp_.path();  // gLogErr naming a folder
    EXPECT_EQ(Llamar(Cual::Clase, error), 3);
    EXPECT_EQ(guion_->Cajas().size(), 3);
    // The folders are left in place.
    EXPECT_TRUE(QFileInfo(LogClase()).isDir());
    EXPECT_TRUE(QFileInfo(LogGeneral()).isDir());

    // Error 0 on an unusable log: still 0 and no box.
    EXPECT_EQ(Llamar(Cual::General, ErrorEjecucion(0, QStringLiteral("-"))), 0);
    EXPECT_EQ(guion_->Cajas().size(), 3);
}

TEST_F(Tratamientos, LasClavesNoLleganALaCajaNiAlRegistro) {
    // The instances' passwords are ordinary words: they must not blank those words out.
    DB().gUserPassWord = QStringLiteral("demo");
    DBEstadisticas().gUserPassWord = QStringLiteral("such");
    DB().gConnString = QStringLiteral("PROVIDER=SQLOLEDB;Server=srv;Database =db;UId=u;Pwd=demo;");
    struct Caso {
        QString descripcion;
        QString caja;  // the box text after "Ha ocurrido el Siguiente Error (-2147467259) "
    };
    const Caso casos[] = {
        {QStringLiteral("No se pudo abrir ") + DB().gConnString,
         QStringLiteral(
             "No se pudo abrir PROVIDER=SQLOLEDB;Server=srv;Database =db;UId=u;Pwd=****;")},
        {QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=tns;User Id=u;Password=zzTop9;"),
         QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=tns;User Id=u;Password=****;")},
        {QStringLiteral("Jet OLEDB:Database Password=zzTop9; no valido"),
         QStringLiteral("Jet OLEDB:Database Password=****; no valido")},
        {QStringLiteral("INSERT INTO T VALUES ('demo') such a failure"),
         QStringLiteral("INSERT INTO T VALUES ('demo') such a failure")},
        {QStringLiteral("/srv/demo/demo.db no existe"),
         QStringLiteral("/srv/demo/demo.db no existe")},
    };

    for (Cual cual : {Cual::Clase, Cual::General}) {
        for (const Caso& c : casos) {
            guion_->Olvidar();
            guion_->ResponderCon(5);
            // The description is also passed as the error's source, so the title starts with it
            // and must be masked too. The routine name carries a password of its own.
            Llamar(cual, ErrorEjecucion(-2147467259, c.descripcion, c.descripcion), std::nullopt,
                   QStringLiteral("OpenServerADODB Pwd=zzTop9"));
            ASSERT_EQ(guion_->Cajas().size(), 1);
            const CajaMostrada& caja = guion_->Cajas().first();
            // The box masks by key, so the ordinary words demo and such, which are the instances'
            // passwords, stay in the text.
            EXPECT_EQ(caja.texto,
                      QStringLiteral("Ha ocurrido el Siguiente Error (-2147467259) ") + c.caja);
            EXPECT_EQ(caja.titulo,
                      c.caja + QStringLiteral(" - OpenServerADODB Pwd=****") +
                          (cual == Cual::Clase ? QStringLiteral(" Aviso al operador!!! - 5 ")
                                               : QStringLiteral(" Aviso al operador!!! - 2 ")));
            const QList<QByteArray> lineas = Lineas(LogDe(cual));
            ASSERT_FALSE(lineas.isEmpty());
            // The log line carries the masked routine and the same masked box text.
            EXPECT_TRUE(lineas.last().endsWith(" Rutina: - OpenServerADODB Pwd=**** Mensaje " +
                                               caja.texto.toLatin1() + " Respondi\xF3 : Ignorar"))
                << lineas.last().toStdString();
        }
        const QByteArray log = Leer(LogDe(cual));
        // Checked over the whole file after all five cases.
        EXPECT_FALSE(log.contains("zzTop9"));
        EXPECT_FALSE(log.contains("Pwd=demo"));
    }
}

// GrabaAuxErr on DB() opened on a database file built from the schema.
class AuxErr : public Tratamientos, public ::testing::WithParamInterface<prueba::Motor> {
  protected:
    // DB() is opened straight on the test database with gCnn.Open, and gOpenFlag and the user are
    // set by hand. GrabaAuxErr then writes through the main connection without going through
    // OpenServerADODB.
    void SetUp() override {
        Tratamientos::SetUp();
        try {
            base_ = std::make_unique<prueba::BaseNueva>(GetParam());
        } catch (const ErrorEjecucion& e) {
            // FAIL returns from SetUp before DB() is touched; TearDown still runs and closes gCnn
            // only when it is open.
            FAIL() << "no hay base de prueba: " << e.Descripcion().toStdString();
        }
        // Saved so TearDown can put back the shared instance's user.
        guardadoUsuario_ = DB().gUsuario;
        DB().gCnn.Open(TextoConexion());
        DB().gOpenFlag = true;
        DB().gUsuario = QStringLiteral("u");
    }
    void TearDown() override {
        if (DB().gCnn.State() != db::kStateClosed) DB().gCnn.Close();
        DB().gOpenFlag = false;
        DB().gUsuario = guardadoUsuario_;
        base_.reset();
        Tratamientos::TearDown();
    }
    QString TextoConexion() const { return base_->TextoConexion(); }
    // Runs statements on a connection of its own.
    void Ejecutar(const QString& sql) const {
        db::Connection c;
        c.Open(TextoConexion());
        c.Execute(sql);
        c.Close();
    }
    // Reads every AUX_ERR row ordered by Id, keyed by lower-case column name, so the checks do not
    // depend on the case in which each engine reports names.
    QList<QMap<QString, Valor>> Filas() const {
        db::Connection c;
        c.Open(TextoConexion());
        db::Recordset rs;
        rs.Open(QStringLiteral("SELECT * FROM AUX_ERR ORDER BY Id"), &c);
        QList<QMap<QString, Valor>> filas;
        for (; !rs.Eof(); rs.MoveNext()) {
            QMap<QString, Valor> fila;
            for (int i = 0; i < rs.Fields().Count(); ++i) {
                fila.insert(rs.Fields().Item(i).Name().toLower(), rs.Fields().Item(i).Value());
            }
            filas.append(fila);
        }
        return filas;
    }

    std::unique_ptr<prueba::BaseNueva> base_;
    QString guardadoUsuario_;
};

TEST_P(AuxErr, GrabaUnaFilaConLaDescripcionCortadaA250) {
    QString descripcion;
    // "Descripción" is 11 characters, so 30 of them give 330, cut to 250 in the row.
    for (int i = 0; i < 30; ++i) descripcion += QStringLiteral("Descripción");  // 330 chars
    // The doubled quote must reach the sql column as written.
    const QString sql = QStringLiteral("INSERT INTO T VALUES ('a''b')");
    QString proceso;
    const QDateTime antes = QDateTime::currentDateTime();
    // An empty proceso is filled with the executable's name.
    GrabaAuxErr(sql, proceso, -2147467259, descripcion);
    const QDateTime despues = QDateTime::currentDateTime();
    EXPECT_EQ(proceso, NombreEjecutable());  // the caller's variable receives it

    QString otro = QStringLiteral("OTRO");
    GrabaAuxErr(QStringLiteral("x"), otro, 2627, QStringLiteral("corta"));
    // A non-empty one is left as the caller passed it.
    EXPECT_EQ(otro, QStringLiteral("OTRO"));

    const auto filas = Filas();
    ASSERT_EQ(filas.size(), 2);
    const auto& f = filas[0];
    EXPECT_EQ(f["proceso"].ComoTexto(), NombreEjecutable());
    EXPECT_EQ(f["error"].ComoEntero(), -2147467259LL);
    EXPECT_EQ(f["descripcion"].ComoTexto(), descripcion.left(250));
    EXPECT_EQ(f["sql"].ComoTexto(), sql);
    EXPECT_EQ(f["pc"].ComoTexto(), Equipo().NombreEquipo());
    EXPECT_EQ(f["usuario"].ComoTexto(), QStringLiteral("u"));
    // Written as "dd/mm/yy hh:mm": the minute of the call.
    const QDateTime fecha = f["fecha"].ComoFecha();
    // Truncated to the start of the minute: antes at 10:15:42.300 gives 10:15:00.000, the earliest
    // value a minute-only date can hold.
    const QDateTime desde = antes.addSecs(-antes.time().second()).addMSecs(-antes.time().msec());
    EXPECT_TRUE(fecha >= desde && fecha <= despues)
        << f["fecha"].ComoTexto().toStdString() << " / " << antes.toString().toStdString();
    EXPECT_EQ(fecha.time().second(), 0);

    // The column always gets the executable's name, whatever the caller passed.
    EXPECT_EQ(filas[1]["proceso"].ComoTexto(), NombreEjecutable());
    EXPECT_EQ(filas[1]["descripcion"].ComoTexto(), QStringLiteral("corta"));
    EXPECT_EQ(filas[1]["error"].ComoEntero(), 2627);
    EXPECT_TRUE(guion_->Cajas().isEmpty());
}

TEST_P(AuxErr, SinClavesEnLaFilaYConLasPalabras) {
    // The instance's password is an ordinary word here; it stays in both columns wherever it is
    // not a key's value.
    DB().gUserPassWord = QStringLiteral("demo");
    QString proceso;
    GrabaAuxErr(QStringLiteral("INSERT INTO T VALUES ('demo', 'Server=s;Pwd=Cl4ve-Secreta;')"),
                proceso, 1,
                QStringLiteral("fallo en ") + TextoConexion() + QStringLiteral(" para demo"));
    const auto filas = Filas();
    ASSERT_EQ(filas.size(), 1);
    // Only the value after each "Pwd=" key of the test's connection text is masked; a text with no
    // such key stays whole.
    EXPECT_EQ(filas[0]["descripcion"].ComoTexto(),
              QStringLiteral("fallo en ") +
                  TextoConexion().replace(QRegularExpression(QStringLiteral("Pwd=[^;]*;")),
                                          QStringLiteral("Pwd=****;")) +
                  QStringLiteral(" para demo"));
    EXPECT_EQ(filas[0]["sql"].ComoTexto(),
              QStringLiteral("INSERT INTO T VALUES ('demo', 'Server=s;Pwd=****;')"));
}

TEST_P(AuxErr, UnaFilaRechazadaNoDejaRastroNiError) {
    // A table that refuses every row.
    Ejecutar(QStringLiteral("DROP TABLE AUX_ERR"));
    // The CHECK refuses any non-null Usuario, and SetUp set DB().gUsuario to "u", so every insert
    // fails.
    Ejecutar(QStringLiteral(
        "CREATE TABLE AUX_ERR (Id INTEGER PRIMARY KEY, Proceso TEXT, fecha TEXT, Error INT, "
        "Descripcion TEXT, SQL TEXT, Pc TEXT, Usuario TEXT CHECK (Usuario IS NULL))"));
    QString proceso;
    // The failure is swallowed: nothing is thrown and no box appears.
    EXPECT_NO_THROW(GrabaAuxErr(QStringLiteral("x"), proceso, 1, QStringLiteral("d")));
    EXPECT_TRUE(Filas().isEmpty());
    EXPECT_TRUE(guion_->Cajas().isEmpty());
    // Nothing was left pending on the main connection.
    EXPECT_NO_THROW(DB().gCnn.Execute(QStringLiteral("DELETE FROM AUX_ERR")));
}

TEST_P(AuxErr, SinLaTablaNoHaceNadaNiLanza) {
    Ejecutar(QStringLiteral("DROP TABLE AUX_ERR"));
    QString proceso;
    // A missing table throws nothing, and proceso is still filled.
    EXPECT_NO_THROW(GrabaAuxErr(QStringLiteral("x"), proceso, 1, QStringLiteral("d")));
    EXPECT_EQ(proceso, NombreEjecutable());
}

EN_AMBOS_MOTORES(AuxErr);

}  // namespace
}  // namespace margenes

int main(int argc, char** argv) {
    // Offscreen unless the caller set a platform, so the scripted UI's widgets can be made without
    // a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
