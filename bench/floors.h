#pragma once
// The plain-SQL floors of the three books, shared by ledger_bench and
// screens_bench: the same work as the program's book, written for speed.

namespace benchfloors {

// The floors are written for speed; %1 is where `NOT INDEXED` goes for the
// journal, and each is tried with and without it once, the faster form used.
// ?1 company, ?2 and ?3 the first and last month.

// Both sides of the year's lines under their account in date order, with
// their amounts: a plain read of the rows the general ledger lays out, in
// the book's account-and-date order (the account's code, the date, the
// voucher and line, debit before credit). The book's running balance and
// names are work of the book on those rows; a floor that also did them in
// SQL (a window function over the sorted rows, three joins) cost 2.7 times
// this read, more than the program's own build, so it is left at the read.
// Tried plain and NOT INDEXED (the indexed forms, through the month or the
// account indexes, measured slower than a scan and a sort).
inline const char* kGeneralLedgerFloor =
    "SELECT KO, SIDAY, DENCODE, DENMENO, KR, KS, AI, AIHO, TEKIYO FROM ("
    " SELECT KRKOCODE AS KO, SIDAY, DENCODE, DENMENO, 0 AS JUN, KRKIN + KRTKIN AS KR, 0 AS KS,"
    " KRAICODE AS AI, KRAIHOCODE AS AIHO, TEKIYO"
    " FROM T_SI_MEISAI %1 WHERE CID = ?1 AND DATEYM BETWEEN ?2 AND ?3"
    " UNION ALL"
    " SELECT KSKOCODE, SIDAY, DENCODE, DENMENO, 1, 0, KSKIN + KSTKIN, KSAICODE, KSAIHOCODE, TEKIYO"
    " FROM T_SI_MEISAI %1 WHERE CID = ?1 AND DATEYM BETWEEN ?2 AND ?3)"
    " ORDER BY KO, SIDAY, DENCODE, DENMENO, JUN";

// The sides whose counter account names a sub-account, under that
// sub-account, with the names of the line's accounts and the running balance.
inline const char* kSubsidiaryLedgerFloor =
    "WITH S(KO, HO, SIDAY, DENCODE, DENMENO, JUN, KR, KS, A, B, TEKIYO) AS ("
    " SELECT KRAICODE, KRAIHOCODE, SIDAY, DENCODE, DENMENO, 0, KRKIN, 0, KRKOCODE, KSKOCODE, TEKIYO"
    " FROM T_SI_MEISAI %1 WHERE CID = ?1 AND DATEYM BETWEEN ?2 AND ?3 AND KRAIHOCODE <> ''"
    " UNION ALL"
    " SELECT KSAICODE, KSAIHOCODE, SIDAY, DENCODE, DENMENO, 1, 0, KSKIN, KRKOCODE, KSKOCODE, TEKIYO"
    " FROM T_SI_MEISAI %1 WHERE CID = ?1 AND DATEYM BETWEEN ?2 AND ?3 AND KSAIHOCODE <> '')"
    " SELECT K.KMCODE, H.HOCODE, H.HONAME, S.SIDAY, SI.DENNO, S.DENMENO, S.KR, S.KS,"
    " SUM(S.KR - S.KS) OVER (PARTITION BY K.KMCODE, H.HOCODE ORDER BY S.SIDAY, SI.DENNO, S.DENMENO, S.JUN"
    " ROWS UNBOUNDED PRECEDING), DA.KANNAME, CA.KANNAME, S.TEKIYO"
    " FROM S JOIN T_KANJO K ON K.KOCODE = S.KO"
    " JOIN T_HOJOKAMOKU H ON H.CID = ?1 AND H.KANKOCODE = S.KO AND H.HOKOCODE = S.HO"
    " JOIN T_SIWAKE SI ON SI.CID = ?1 AND SI.DENCODE = S.DENCODE"
    " LEFT JOIN T_KANJO DA ON DA.KOCODE = S.A LEFT JOIN T_KANJO CA ON CA.KOCODE = S.B"
    " ORDER BY K.KMCODE, H.HOCODE, S.SIDAY, SI.DENNO, S.DENMENO, S.JUN";

// The year's lines with both sides' names and their voucher's number, in
// voucher and line order: the vouchers chosen by number (?2, ?3) and date
// (?4, ?5) as the program chooses them.
inline const char* kJournalBookFloor =
    "SELECT M.SIDAY, SI.DENNO, M.DENMENO, M.SISYU, KR.KMCODE, KR.KANNAME, HR.HOCODE, HR.HONAME, M.KRKIN,"
    " KS.KMCODE, KS.KANNAME, HS.HOCODE, HS.HONAME, M.KSKIN, M.TEKIYO"
    " FROM T_SI_MEISAI M %1 JOIN T_SIWAKE SI ON SI.CID = M.CID AND SI.DENCODE = M.DENCODE"
    " LEFT JOIN T_KANJO KR ON KR.KOCODE = M.KRKOCODE LEFT JOIN T_KANJO KS ON KS.KOCODE = M.KSKOCODE"
    " LEFT JOIN T_HOJOKAMOKU HR ON HR.CID = M.CID AND HR.KANKOCODE = M.KRKOCODE AND HR.HOKOCODE = M.KRHOKOCODE"
    " LEFT JOIN T_HOJOKAMOKU HS ON HS.CID = M.CID AND HS.KANKOCODE = M.KSKOCODE AND HS.HOKOCODE = M.KSHOKOCODE"
    " WHERE M.CID = ?1 AND SI.CID = ?1 AND SI.DENNO BETWEEN ?2 AND ?3 AND SI.DENDAY BETWEEN ?4 AND ?5"
    " ORDER BY M.DENCODE, M.DENMENO";

// The reading of the books' work tables as the reports read them: the
// columns they use, in the order the builds wrote the rows. The floors of
// the reading alone (a work table into report rows), beside the floors of
// the whole book above.
inline const char* kGeneralLedgerRowsFloor =
    "SELECT KANKOCODE, SIDAY, DENNO, DENMENO, KMCODE, KMNAME, AICODE, AINAME, AIHONAME, TEKIYO, KRKIN, KSKIN, ZAN"
    " FROM T_SKANMT_OUT ORDER BY rowid";
inline const char* kSubsidiaryLedgerRowsFloor =
    "SELECT KANKOCODE, SIDAY, DENNO, DENMENO, KMCODE, KMNAME, AICODE, AINAME, AIHONAME, TEKIYO, KRKIN, KSKIN, ZAN,"
    " HOCODE, HONAME FROM T_SKANSUBMT_OUT ORDER BY rowid";
inline const char* kJournalBookRowsFloor =
    "SELECT SIDAY, DENNO, DENMENO, KRKMCODE, KRHOCODE, KRKMNAME, KRHONAME, KRKIN, KSKMCODE, KSHOCODE, KSKMNAME,"
    " KSHONAME, KSKIN, TEKIYO FROM T_SIALL_OUT ORDER BY rowid";

}  // namespace benchfloors
