<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="pt_BR">
<context>
    <name>ProducaoAutomatizada</name>
    <message>
        <source>Data/hora do servidor é muito diferente do computador local.</source>
        <translation>La fecha/hora del servidor es muy diferente a la del ordenador local.</translation>
    </message>
</context>
<context>
    <name>BibliotecaTags</name>
    <message>
        <source>a tag não existe no mapa de tags do controlador %1</source>
        <translation>el tag no existe en el mapa de tags del controlador %1</translation>
    </message>
    <message>
        <source>o valor não cabe numa tag do controlador %1</source>
        <translation>el valor no cabe en un tag del controlador %1</translation>
    </message>
    <message>
        <source>o controlador %1 recusou o pedido</source>
        <translation>el controlador %1 rechazó la solicitud</translation>
    </message>
    <message>
        <source>servidor de tags &quot;%1&quot; inválido ou mapa de tags ausente</source>
        <translation>servidor de tags &quot;%1&quot; inválido o mapa de tags ausente</translation>
    </message>
    <message>
        <source>o controlador %1 recusou a conexão</source>
        <translation>el controlador %1 rechazó la conexión</translation>
    </message>
    <message>
        <source>o controlador %1 não respondeu a tempo</source>
        <translation>el controlador %1 no respondió a tiempo</translation>
    </message>
    <message>
        <source>o controlador %1 está inacessível pela rede</source>
        <translation>el controlador %1 no es accesible por la red</translation>
    </message>
    <message>
        <source>a conexão com o controlador %1 caiu</source>
        <translation>se perdió la conexión con el controlador %1</translation>
    </message>
    <message>
        <source>falha de comunicação com o controlador %1</source>
        <translation>falla de comunicación con el controlador %1</translation>
    </message>
    <message>
        <source>nenhum servidor de tags parametrizado</source>
        <translation>ningún servidor de tags configurado</translation>
    </message>
    <message>
        <source>Não foi possível conectar ao servidor de tags &quot;%1&quot;: %2.</source>
        <translation>No fue posible conectar al servidor de tags &quot;%1&quot;: %2.</translation>
    </message>
</context>
</TS>
