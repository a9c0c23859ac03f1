;; Schraffurmuster des CAD-Simulators (Millimeter), fuer die Tests und die Demo geschrieben.
;; Kopfzeile *NAME,Beschreibung; danach je Linienschar: Winkel, Ursprung x, y, Versatz, Abstand [, Striche]
*LINIEN,Parallele Linien
0, 0,0, 0,3
*DIAGONAL,Diagonale Linien unter 45 Grad
45, 0,0, 0,3
*KREUZ,Kreuzschraffur
0, 0,0, 0,4
90, 0,0, 0,4
*KREUZDIAG,Diagonale Kreuzschraffur
45, 0,0, 0,4
135, 0,0, 0,4
*PUNKTE,Punktraster
0, 0,0, 1.5,3, 0,-3
*STRICHE,Gestrichelte Linien
0, 0,0, 2,3, 4,-2
*ZIEGEL,Mauerwerk im Laeuferverband
0, 0,0, 0,6
90, 0,0, 6,6, 6,-6
*SOLID,Vollflaeche
45, 0,0, 0,0.5
