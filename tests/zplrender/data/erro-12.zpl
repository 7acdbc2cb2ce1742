^XA^CI28^PW1200^LL900
^FO60,60^A0N,75,75^FDCAIXA COM ERRO^FS
^FO60,165^A0N,45,45^FB1080,4,0,L^FDPeso fora da faixa: 12,350 kg, o produto Picanha bovina resfriada aceita de 17,500 kg a 18,500 kg; a caixa volta para a linha de reprocesso^FS
^FO60,420^A0N,45,45^FDPre-etiqueta: 7891234500012^FS
^FO60,495^A0N,45,45^FD15/12/2026 10:42:07^FS
^FO60,600^BY3^BCN,150,Y,N,N^FD4711^FS
^XZ
