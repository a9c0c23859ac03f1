;; Schraffurmuster des CAD-Simulators (Zoll), fuer die Tests und die Demo geschrieben.
;; Kopfzeile *NAME,Beschreibung; danach je Linienschar: Winkel, Ursprung x, y, Versatz, Abstand [, Striche]
*LINIEN,Parallele Linien
0, 0,0, 0,0.125
*DIAGONAL,Diagonale Linien unter 45 Grad
45, 0,0, 0,0.125
*KREUZ,Kreuzschraffur
0, 0,0, 0,0.15625
90, 0,0, 0,0.15625
*KREUZDIAG,Diagonale Kreuzschraffur
45, 0,0, 0,0.15625
135, 0,0, 0,0.15625
*PUNKTE,Punktraster
0, 0,0, 0.0625,0.125, 0,-0.125
*STRICHE,Gestrichelte Linien
0, 0,0, 0.0625,0.125, 0.15625,-0.0625
*ZIEGEL,Mauerwerk im Laeuferverband
0, 0,0, 0,0.25
90, 0,0, 0.25,0.25, 0.25,-0.25
*SOLID,Vollflaeche
45, 0,0, 0,0.02
