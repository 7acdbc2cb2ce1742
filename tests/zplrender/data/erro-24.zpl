^XA^CI28^PW2400^LL1800
^FO120,120^A0N,150,150^FDCAIXA COM ERRO^FS
^FO120,330^A0N,90,90^FB2160,4,0,L^FDPeso fora da faixa: 12,350 kg, o produto Picanha bovina resfriada aceita de 17,500 kg a 18,500 kg; a caixa volta para a linha de reprocesso^FS
^FO120,840^A0N,90,90^FDPre-etiqueta: 7891234500012^FS
^FO120,990^A0N,90,90^FD15/12/2026 10:42:07^FS
^FO120,1200^BY6^BCN,300,Y,N,N^FD4711^FS
^XZ
