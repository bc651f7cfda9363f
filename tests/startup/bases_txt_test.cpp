// The lines of BASES.TXT, the registered connections: read as comma-separated field input,
// written as five trimmed fields.
#include <gtest/gtest.h>

#include "startup/bases_txt.h"

// Readable texts in failure messages.
inline void PrintTo(const QString& texto, std::ostream* salida) {
    *salida << '"' << texto.toStdString() << '"';
}

namespace margenes {

void PrintTo(const LineaBases& l, std::ostream* salida) {
    *salida << '[' << l.Nombre.toStdString() << '|' << l.Dbname.toStdString() << '|'
            << l.Usuario.toStdString() << '|' << l.Password.toStdString() << '|'
            << l.Servidor.toStdString() << ']';
}

namespace {

LineaBases L(const char* nombre, const char* base, const char* usuario, const char* clave,
             const char* servidor) {
    return {QString::fromUtf8(nombre), QString::fromUtf8(base), QString::fromUtf8(usuario),
            QString::fromUtf8(clave), QString::fromUtf8(servidor)};
}

TEST(LineaBases, LecturaComoEntradaSeparadaPorComas) {
    struct Caso {
        const char* linea;
        LineaBases esperado;
    };
    const Caso casos[] = {
        // As the connection window writes it.
        {"SRV01 / VENTAS,VENTAS,VENTAS,k1:abc-_,SRV01:1433",
         L("SRV01 / VENTAS", "VENTAS", "VENTAS", "k1:abc-_", "SRV01:1433")},
        {"#ORCL / XE,XE,XE,k1:x,#ORCL\r", L("#ORCL / XE", "XE", "XE", "k1:x", "#ORCL")},
        // Blanks around unquoted fields go; blanks inside stay.
        {"  A B  ,  db ,u,p,  srv  ", L("A B", "db", "u", "p", "srv")},
        // A quoted field may hold commas and keeps its blanks; what follows the closing quote
        // up to the next comma is dropped.
        {"\"SRV, 2 / DB\",\" db \",u,p,s", L("SRV, 2 / DB", " db ", "u", "p", "s")},
        {"  \"a\"  xyz ,b,c,d,e", L("a", "b", "c", "d", "e")},
        {"a,\"sin cierre, sigue", L("a", "sin cierre, sigue", "", "", "")},
        {"a,\"\",c", L("a", "", "c", "", "")},
        // A quote inside an unquoted field is a character like any other.
        {"O\"Brien,b,c,d,e", L("O\"Brien", "b", "c", "d", "e")},
        // Missing fields are empty; fields after the fifth are ignored.
        {"", L("", "", "", "", "")},
        {"solo", L("solo", "", "", "", "")},
        {"a,b,", L("a", "b", "", "", "")},
        {",,,,", L("", "", "", "", "")},
        {"a,b,c,d,e,f,g", L("a", "b", "c", "d", "e")},
        {"a,b,c,d,\"e,f\",g", L("a", "b", "c", "d", "e,f")},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(LeerLineaBases(QString::fromUtf8(c.linea)), c.esperado) << c.linea;
    }
}

TEST(LineaBases, EscrituraDeCincoCamposRecortados) {
    struct Caso {
        LineaBases campos;
        std::optional<const char*> esperado;
    };
    const Caso casos[] = {
        {L(" SRV01 / VENTAS ", "VENTAS ", " VENTAS", "k1:abc", "SRV01:1433 "),
         "SRV01 / VENTAS,VENTAS,VENTAS,k1:abc,SRV01:1433"},
        {L("", "", "", "", ""), ",,,,"},
        {L("O\"Brien", "b", "c", "d", "e"), "O\"Brien,b,c,d,e"},
        // A comma would cut the field in two: it is quoted.
        {L("SRV, 2 / DB", "db", "u", "p", "s"), "\"SRV, 2 / DB\",db,u,p,s"},
        // Texts that no reading gives back are refused.
        {L("a", "linea\nnueva", "u", "p", "s"), std::nullopt},
        {L("a", "b", "u\r", "p", "s"), std::nullopt},
        {L("\"cita", "b", "u", "p", "s"), std::nullopt},
        {L("a", "b", "u", "p", "x\",y"), std::nullopt},
    };
    for (const Caso& c : casos) {
        const std::optional<QString> linea = EscribirLineaBases(c.campos);
        if (!c.esperado) {
            EXPECT_FALSE(linea.has_value()) << linea.value_or(QString()).toStdString();
            continue;
        }
        ASSERT_TRUE(linea.has_value()) << *c.esperado;
        EXPECT_EQ(*linea, QString::fromUtf8(*c.esperado));
        // What is written reads back as the trimmed fields.
        const LineaBases& f = c.campos;
        EXPECT_EQ(LeerLineaBases(*linea),
                  (LineaBases{f.Nombre.trimmed(), f.Dbname.trimmed(), f.Usuario.trimmed(),
                              f.Password.trimmed(), f.Servidor.trimmed()}));
    }
}

}  // namespace
}  // namespace margenes
